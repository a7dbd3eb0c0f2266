// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: a tip as the toolkit wraps it at a readable width.
// Qt wraps only a rich-text tip (a plain one is one line, however long);
// and it may break a line after any hyphen or slash, which would cut an
// option (--bus=i2c-dev:N) or a path (/dev/i2c-0) in two. The rich text
// keeps each such word whole and reads back as the plain text it came from.

#include <QString>

namespace kelvane::winfw {

// Empty for an empty text.
QString ReadableTip(const QString& plain);

}  // namespace kelvane::winfw
