#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "data/RegionalSettings.h"

namespace tarvonix::fuzz {

// A target states what must hold whatever the input; a breach aborts so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

inline std::string_view View(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// One working folder for the whole fuzzing process: making one per input would cost more than
// the conversion it serves.
inline const QString& WorkingFolder() {
    static QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        std::abort();
    }
    static const QString path = folder.path();
    return path;
}

inline void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(QDir(WorkingFolder()).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::abort();
    }
}

inline QByteArray ReadFile(const QString& name) {
    QFile file(QDir(WorkingFolder()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void RemoveFile(const QString& name) {
    QFile::remove(QDir(WorkingFolder()).filePath(name));
}

// The two settings the tests use: a Russian-style one and a "." one with a 12-hour clock.
inline RegionalSettings CommaSettings() {
    return {',', 2, QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")};
}
inline RegionalSettings DotSettings() {
    return {'.', 2, QStringLiteral("MM/dd/yyyy"), QStringLiteral("h:mm:ss AP")};
}

// Every line of a CSV the program wrote is whole: the file ends with CR LF and holds no bare LF.
inline bool HoldsWholeLines(const QByteArray& csv) {
    if (!csv.isEmpty() && !csv.endsWith("\r\n"))
        return false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        if (csv[i] == '\n' && (i == 0 || csv[i - 1] != '\r'))
            return false;
    }
    return true;
}

}  // namespace tarvonix::fuzz
