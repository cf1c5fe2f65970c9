#pragma once

#include <QByteArrayView>
#include <optional>

namespace tarvonix {

// A scale answers the discovery request with exactly 34 bytes; its mode byte is at offset 16.
// Nothing else of the answer is looked at.
inline constexpr qsizetype DiscoveryAnswerSize = 34;
inline constexpr qsizetype DiscoveryModeOffset = 16;

// The mode of a scale's answer, or nullopt for bytes of any other length, which the pass drops.
inline std::optional<quint8> DiscoveryAnswerMode(QByteArrayView answer) {
    if (answer.size() != DiscoveryAnswerSize)
        return std::nullopt;
    return quint8(answer[DiscoveryModeOffset]);
}

}  // namespace tarvonix
