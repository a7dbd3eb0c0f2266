// SPDX-License-Identifier: MIT
#pragma once
// The program's resources as plain data: dialog templates in dialog units,
// the combo-box initialisation data of a template, the string table, icons
// (the bytes of an .ico file) and the version block. res/ defines them; the
// program hands the whole module to the framework once at start.

#include <cstdint>
#include <span>

#include "winfw/win_types.h"

namespace kelvane::winfw {

// One control of a template. The window class and the style bits decide
// what kind of control it is, as in any classic dialog template.
struct DialogItem {
    const char* windowClass;  // WC_BUTTON, WC_EDIT, WC_STATIC, WC_COMBOBOX, TRACKBAR_CLASS
    int id;                   // -1: a control without one
    const char* text;         // caption; nullptr when the text is a resource ordinal
    int textOrdinal;          // the icon resource of an SS_ICON static, else 0
    short x, y, cx, cy;       // dialog units
    DWORD style;
    DWORD exStyle;
    // What assistive technology calls the control, where neither its text
    // nor the label that names it says enough; nullptr: that text or label.
    const char* accessibleName = nullptr;
};

struct DialogTemplate {
    bool extended;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;  // dialog units
    const char* caption;
    const char* fontFace;
    int pointSize;
    int weight;
    bool italic;
    int charset;
    std::span<const DialogItem> items;
};

struct DialogResource {
    UINT id;
    const DialogTemplate* dialog;
    // Initialisation data of the same number: records of control id (16
    // bits), message code (16 bits), data length (32 bits), data; a control
    // id of 0 ends them. All little-endian.
    std::span<const std::uint8_t> initData;
};

struct StringResource {
    UINT id;
    const char* text;
};

struct IconResource {
    UINT id;
    std::span<const std::uint8_t> icoFile;
    // The name it is installed under in the desktop's icon theme, by which
    // other programs (the notification service) show it; nullptr: none.
    const char* themeName = nullptr;
};

struct VersionResource {
    WORD fileVersion[4];
    WORD productVersion[4];
    const char* fileVersionText;
    const char* productVersionText;
    WORD language;
    WORD codePage;
    const char* companyName;
    const char* fileDescription;
    const char* internalName;
    const char* legalCopyright;
    const char* legalTrademarks;
    const char* originalFilename;
    const char* productName;
};

struct ResourceModule {
    std::span<const DialogResource> dialogs;
    std::span<const StringResource> strings;
    std::span<const IconResource> icons;
    const VersionResource* version;
};

// The module must stay alive while it is in use (a program's: all its run).
void SetResourceModule(const ResourceModule& module);
const ResourceModule& CurrentResourceModule();

// Uses a module for the life of the object, then the one before.
class ScopedResourceModule {
public:
    explicit ScopedResourceModule(const ResourceModule& module)
        : previous_(CurrentResourceModule()) {
        SetResourceModule(module);
    }
    ~ScopedResourceModule() { SetResourceModule(previous_); }
    ScopedResourceModule(const ScopedResourceModule&) = delete;
    ScopedResourceModule& operator=(const ScopedResourceModule&) = delete;

private:
    const ResourceModule& previous_;
};

const DialogResource* FindDialog(UINT id);
const char* FindString(UINT id);  // nullptr when absent
const VersionResource* FindVersion();

// One record of a template's initialisation data.
struct InitRecord {
    WORD controlId;
    WORD message;
    std::span<const std::uint8_t> data;
};
// Walks the records up to the terminating id 0 (or a truncated record).
template <typename Visit>
void ForEachInitRecord(std::span<const std::uint8_t> bytes, Visit visit) {
    std::size_t at = 0;
    auto word = [&](std::size_t i) { return WORD(bytes[i] | (bytes[i + 1] << 8)); };
    while (at + 2 <= bytes.size()) {
        const WORD id = word(at);
        if (id == 0 || at + 8 > bytes.size()) return;
        const WORD message = word(at + 2);
        const DWORD length = DWORD(word(at + 4)) | (DWORD(word(at + 6)) << 16);
        if (at + 8 + length > bytes.size()) return;
        visit(InitRecord{id, message, bytes.subspan(at + 8, length)});
        at += 8 + length;
    }
}

}  // namespace kelvane::winfw
