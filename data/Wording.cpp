/*
 * Fills and creates texts in two forms, taking each step once on the logged words and once on the
 * shown.
 */
#include "data/Wording.h"

#include <QCoreApplication>

namespace tarvonix {

Wording Wording::arg(const Wording& value) const {
    return Wording(logged_.arg(value.logged_), shown_.arg(value.shown_));
}

Wording Translated(const char* context, const char* source) {
    return Wording(QString::fromUtf8(source), QCoreApplication::translate(context, source));
}

}  // namespace tarvonix
