/*
 * Keeps an error's text in two forms, Windows-1251 bytes in the exception and a display string
 * beside them, and converts between that pair and a Wording.
 */
#include "data/RunError.h"
#include "data/Windows1251.h"

#include <QCoreApplication>

namespace tarvonix {

namespace {

QString Decoded(const char* text) {
    return FromWindows1251(QByteArrayView(text));
}

}  // namespace

// The base class is initialised before shown_, so what() is already usable here.
RunError::RunError(const QByteArray& text)
    : std::runtime_error(text.toStdString()),
      shown_(QCoreApplication::translate("RunError", Decoded(what()).toUtf8().constData())) {}

RunError RunError::FromText(const Wording& text) {
    return RunError(ToWindows1251(text.Logged()), text.Shown());
}

Wording RunError::Words() const {
    return Wording(Decoded(what()), shown_);
}

}  // namespace tarvonix
