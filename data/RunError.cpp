#include "data/RunError.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tarvonix {

namespace {

QString Decoded(const char* text) {
    QStringDecoder decoder("windows-1251");
    return decoder.decode(QByteArrayView(text));
}

}  // namespace

RunError::RunError(const QByteArray& text)
    : std::runtime_error(text.toStdString()),
      shown_(QCoreApplication::translate("RunError", Decoded(what()).toUtf8().constData())) {}

RunError RunError::FromText(const Wording& text) {
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Default);
    return RunError(QByteArray(encoder.encode(text.Logged())), text.Shown());
}

Wording RunError::Words() const {
    return Wording(Decoded(what()), shown_);
}

}  // namespace tarvonix
