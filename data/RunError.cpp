#include "data/RunError.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tarvonix {

RunError RunError::FromText(const QString& text) {
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Default);
    return RunError(QByteArray(encoder.encode(text)));
}

QString RunError::text() const {
    QStringDecoder decoder("windows-1251");
    return decoder.decode(QByteArrayView(what()));
}

}  // namespace tarvonix
