// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: an icon resource and the surface a window paints on.

#include <QIcon>
#include <QPixmap>
#include <cstdint>
#include <optional>
#include <span>

#include "winfw/win_types.h"

class QPainter;

namespace kelvane::winfw {

struct Icon {
    explicit Icon(std::span<const std::uint8_t> file, const char* name = nullptr)
        : icoFile(file), themeName(name) {}
    std::span<const std::uint8_t> icoFile;
    const char* themeName;  // as installed in the icon theme, or nullptr

    // Every image of the file; decoded on first use.
    const QIcon& Images() const;
    // The image for a square of `size` pixels.
    QPixmap Pixmap(int size) const;

private:
    mutable std::optional<QIcon> decoded_;
};

// What an HDC points to: the painter of the paint event being served.
// Without a painter (outside of painting) drawing does nothing.
struct PaintSurface {
    QPainter* painter = nullptr;
    QWidget* widget = nullptr;
};

// The dialog's handling of WM_SETICON and WM_ICONERASEBKGND.
LRESULT SetWindowIcon(HWND window, WPARAM which, HICON icon);
LRESULT EraseIconBackground(HWND window, HDC surface);

}  // namespace kelvane::winfw
