// SPDX-License-Identifier: MIT
#include "winfw/readable_text.h"

#include <QStringList>

namespace kelvane::winfw {
namespace {

// A word a line must not break inside: an option, a path, a command's
// argument, an address range.
bool KeptWhole(const QString& word) {
    return word.size() > 1 && (word.contains(u'-') || word.contains(u'/') || word.contains(u'=') ||
                               word.contains(u':'));
}

}  // namespace

QString ReadableTip(const QString& plain) {
    if (plain.isEmpty()) return {};
    QStringList lines;
    for (const QString& line : plain.split(u'\n')) {
        QStringList words;
        for (const QString& word : line.split(u' ')) {
            const QString escaped = word.toHtmlEscaped();
            words << (KeptWhole(word)
                          ? QStringLiteral("<nobr>") + escaped + QStringLiteral("</nobr>")
                          : escaped);
        }
        lines << words.join(u' ');
    }
    // <qt> makes it rich text, which the toolkit wraps.
    return QStringLiteral("<qt>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</qt>");
}

}  // namespace kelvane::winfw
