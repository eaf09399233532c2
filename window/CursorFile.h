#pragma once

#include <QByteArray>
#include <QCursor>
#include <QPoint>
#include <optional>
#include <string>

namespace tarnwell::platform::qt {

// The hot spot of the first image of a Windows cursor file (.cur), read from its header;
// the image's centre for an icon file (.ico), which has none; nothing when the data is
// neither.
std::optional<QPoint> CursorHotSpot(const QByteArray& data);

// A cursor from a .cur (or .ico) file. Throws Failure when the file cannot be read or
// holds no picture.
QCursor LoadCursorFile(const std::string& path);

}  // namespace tarnwell::platform::qt
