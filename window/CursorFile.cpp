/*
 * Finds a cursor hot spot in the header of a Windows .cur or .ico file and builds a Qt cursor from
 * the file. CursorHotSpot checks the 6-byte header and reads the first directory entry.
 * LoadCursorFile reads the whole file, asks for the hot spot first and only then has Qt decode the
 * picture, so data with a bad header is never decoded.
 */
#include "window/CursorFile.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

#include "window/ErrorReport.h"

namespace tarnwell::platform::qt {

namespace {

// ICONDIR (reserved, type, count: 6 bytes), then one 16-byte entry per image.
constexpr int kHeaderSize = 6;
constexpr int kEntrySize = 16;
constexpr int kTypeIcon = 1;
constexpr int kTypeCursor = 2;

// Little-endian 16-bit value at offset at; callers keep at + 1 inside data.
int Word(const QByteArray& data, int at) {
    return static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8);
}

}  // namespace

std::optional<QPoint> CursorHotSpot(const QByteArray& data) {
    // Needs the header plus one whole entry, 22 bytes, before any field is read.
    if (data.size() < kHeaderSize + kEntrySize) return std::nullopt;
    const int type = Word(data, 2);
    if (Word(data, 0) != 0 || Word(data, 4) < 1) return std::nullopt;
    const int entry = kHeaderSize;
    // In a cursor entry, bytes 4 and 6 hold the hot spot's x and y.
    if (type == kTypeCursor) return QPoint(Word(data, entry + 4), Word(data, entry + 6));
    if (type == kTypeIcon) {
        // A width or height byte of 0 means 256.
        const int width = static_cast<unsigned char>(data[entry]);
        const int height = static_cast<unsigned char>(data[entry + 1]);
        // Example: a 32 by 32 icon gives (16, 16); a width byte of 0 gives x = 128.
        return QPoint((width ? width : 256) / 2, (height ? height : 256) / 2);
    }
    return std::nullopt;
}

QCursor LoadCursorFile(const std::string& path) {
    QFile file(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (!file.open(QIODevice::ReadOnly)) throw Failure(file.errorString().toStdString());
    const QByteArray data = file.readAll();
    const std::optional<QPoint> hotSpot = CursorHotSpot(data);
    QImage image;
    if (hotSpot) image.loadFromData(data, Word(data, 2) == kTypeCursor ? "CUR" : "ICO");
    if (!hotSpot || image.isNull()) throw Failure("Invalid picture");
    // The decoded image can be smaller than the header claims, so the spot is held to its last
    // pixel.
    const QPoint spot(std::min(hotSpot->x(), image.width() - 1),
                      std::min(hotSpot->y(), image.height() - 1));
    return QCursor(QPixmap::fromImage(image), spot.x(), spot.y());
}

}  // namespace tarnwell::platform::qt
