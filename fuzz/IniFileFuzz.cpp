// "Tarvonix.ini" of any bytes, read and asked for what the program asks it.

#include "FuzzSupport.h"
#include "data/IniFile.h"
#include "data/Numbers.h"
#include "link/SerialPort.h"

using namespace tarvonix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const IniFile ini = IniFile::Parse(QByteArrayView(data, qsizetype(size)));
    const QByteArray autoload = ini.Value("Global", "Autoload", QByteArray());
    ParseInt32(std::string_view(autoload.constData(), size_t(autoload.size())));
    ini.IntValue("Global", "Autoload", 1);
    LoadPortMap(ini);
    for (int n = 0; n <= PortCount + 1; ++n) {
        const QString device = PortDevice(n);
        FUZZ_CHECK(n >= 1 && n <= PortCount ? true : device.isEmpty());
    }
    // Every value found is found again under any case of its names.
    const std::optional<QByteArray> lower = ini.Value("ports", "com1");
    FUZZ_CHECK(lower == ini.Value("PORTS", "COM1"));
    return 0;
}
