// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: a tip (or a box's text) as the toolkit wraps it at a
// readable width. Qt wraps only a rich-text tip (a plain one is one line,
// however long); and it may break a line after any hyphen or slash, which
// would cut an option (--bus=i2c-dev:N) or a path (/dev/i2c-0) in two. The
// rich text keeps each such word whole (word joiners between its
// characters) and reads back as the plain text it came from once those
// are taken out.

#include <QString>

namespace kelvane::winfw {

// Empty for an empty text.
QString ReadableTip(const QString& plain);
// The plain text again, from what ReadableTip made (or any rich text).
QString PlainOfTip(const QString& rich);

}  // namespace kelvane::winfw
