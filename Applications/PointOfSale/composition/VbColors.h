#pragma once

#include <QColor>

namespace composition {

// The station's colour numbers are blue-green-red (16711680 is blue); Qt reads 0xRRGGBB.
inline QColor vbColor(long bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

inline constexpr long kVbRed = 255;
inline constexpr long kVbBlue = 16711680;
inline constexpr long kVbGreen = 65280;
inline constexpr long kVbYellow = 65535;
inline constexpr long kVbWhite = 16777215;

} // namespace composition
