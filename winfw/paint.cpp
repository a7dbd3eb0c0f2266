// SPDX-License-Identifier: MIT
#include "winfw/paint.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <map>
#include <utility>

#include "winfw/icon.h"
#include "winfw/window_handle.h"

namespace kelvane::winfw {

const QIcon& Icon::Images() const {
    if (!decoded_) {
        QIcon icon;
        // Wraps the resource's bytes without copying them, so they must stay in place while the
        // reader runs.
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(icoFile.data()),
                                                   qsizetype(icoFile.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ico");
        // Without the image plugin the icon stays empty; drawing it is a no-op.
        const int count = std::max(reader.imageCount(), 1);
        for (int i = 0; i < count; ++i) {
            // The reader starts at the first image, so only later ones need a jump.
            if (i > 0 && !reader.jumpToImage(i)) break;
            const QImage image = reader.read();
            if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
        }
        // Stored even when nothing could be read, so a failed decoding is not tried again at each
        // call.
        decoded_ = icon;
    }
    return *decoded_;
}

QPixmap Icon::Pixmap(int size) const {
    const QIcon& images = Images();
    if (images.isNull()) return {};
    QPixmap pixmap = images.pixmap(QSize(size, size));
    // QIcon does not enlarge: asked for 64 with 48 as its largest image, it gives 48, which is
    // scaled up here to the exact size.
    if (pixmap.size() != QSize(size, size)) {
        pixmap = pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return pixmap;
}

LRESULT SetWindowIcon(HWND window, WPARAM which, HICON icon) {
    if (!IsWindow(window) || !window->widget) return 0;
    // Whatever is not ICON_BIG lands in the small slot.
    const int slot = which == ICON_BIG ? 1 : 0;
    HICON previous = window->icons[slot];
    window->icons[slot] = icon;
    // The window system picks the size it needs from one icon holding both.
    QIcon combined;
    // Rebuilt from both slots at each change, so an icon must stay valid for as long as it is in a
    // slot, and setting nullptr takes its images out.
    for (HICON each : window->icons) {
        if (!each) continue;
        const QIcon& images = each->Images();
        for (const QSize& size : images.availableSizes()) combined.addPixmap(images.pixmap(size));
    }
    window->widget->setWindowIcon(combined);
    return reinterpret_cast<LRESULT>(previous);
}

// Gives 1 once the background is filled, and 0 where there is no live window, widget or painter.
LRESULT EraseIconBackground(HWND window, HDC surface) {
    if (!IsWindow(window) || !window->widget || !surface || !surface->painter) return 0;
    surface->painter->fillRect(window->widget->rect(), window->widget->palette().window());
    return 1;
}

}  // namespace kelvane::winfw

using kelvane::winfw::Icon;
using kelvane::winfw::PaintSurface;

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    if (!m_hDC || !m_hDC->painter || !icon) return FALSE;
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    m_hDC->painter->drawPixmap(QRect(x, y, cx, cy), icon->Pixmap(std::max(cx, cy)));
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* window) {
    static PaintSurface nowhere;  // no painter: draws nothing
    HWND handle = window ? window->GetSafeHwnd() : nullptr;
    // Falls back to the painterless surface, so m_hDC is not null even outside of painting and
    // DrawIcon simply returns FALSE.
    m_hDC = kelvane::winfw::IsWindow(handle) && handle->surface ? handle->surface : &nowhere;
}

CPaintDC::~CPaintDC() { m_hDC = nullptr; }

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        default:
            return 0;
    }
}

HICON LoadIcon(UINT id) {
    // Keyed by the bytes too, so a different resource module gets its own.
    // Never freed: handles stay valid for the program's life.
    static auto* cache = new std::map<std::pair<UINT, const std::uint8_t*>, const Icon*>;
    // The first resource with this id wins; an id the current module lacks gives nullptr and
    // leaves the cache as it was.
    for (const auto& resource : kelvane::winfw::CurrentResourceModule().icons) {
        if (resource.id != id) continue;
        const auto key = std::make_pair(id, resource.icoFile.data());
        auto it = cache->find(key);
        if (it == cache->end())
            it = cache->emplace(key, new Icon{resource.icoFile, resource.themeName}).first;
        return it->second;
    }
    return nullptr;
}
