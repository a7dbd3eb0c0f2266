// SPDX-License-Identifier: MIT
#include "winfw/readable_text.h"

#include <QStringList>
#include <QTextDocumentFragment>

namespace kelvane::winfw {
namespace {

constexpr char16_t kWordJoiner = u'\u2060';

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
            if (!KeptWhole(word)) {
                words << word.toHtmlEscaped();
                continue;
            }
            // Qt's layout breaks after a hyphen or a slash even in <nobr>;
            // a word joiner after each character forbids it, and shows nothing.
            QString joined;
            for (qsizetype i = 0; i < word.size(); ++i) {
                joined += QString(word[i]).toHtmlEscaped();
                if (i + 1 < word.size()) joined += QChar(kWordJoiner);
            }
            words << QStringLiteral("<nobr>") + joined + QStringLiteral("</nobr>");
        }
        lines << words.join(u' ');
    }
    // <qt> makes it rich text, which the toolkit wraps.
    return QStringLiteral("<qt>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</qt>");
}

QString PlainOfTip(const QString& rich) {
    return QTextDocumentFragment::fromHtml(rich).toPlainText().remove(QChar(kWordJoiner));
}

}  // namespace kelvane::winfw
