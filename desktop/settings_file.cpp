// SPDX-License-Identifier: MIT
#include "desktop/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "desktop/config_home.h"

namespace kelvane::desktop {
namespace {

// QSettings takes almost any text as INI; a settings file is blank lines,
// comments, [sections] and key=value lines, and nothing else.
bool LooksLikeIni(const QByteArray& text) {
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[') && line.endsWith(']')) continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0) return false;
    }
    return !text.contains('\0');
}

}  // namespace

std::string SettingsPath(std::string_view fileName) {
    const std::string base = ConfigHome();
    if (base.empty()) return {};
    return base + "/kelvane/" + std::string(fileName);
}

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {
    const QString name = QString::fromStdString(path_);
    QFile file(name);
    exists_ = file.exists();
    if (!exists_) return;
    if (!file.open(QIODevice::ReadOnly) || !LooksLikeIni(file.readAll())) {
        readable_ = false;
        return;
    }
    QSettings settings(name, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        readable_ = false;
        return;
    }
    for (const QString& key : settings.allKeys()) {
        values_[key.toStdString()] = settings.value(key).toString().toStdString();
    }
}

std::optional<std::string> SettingsFile::Get(std::string_view key) const {
    if (const auto found = values_.find(key); found != values_.end()) return found->second;
    return std::nullopt;
}

void SettingsFile::Set(std::string_view key, std::string value) {
    values_.insert_or_assign(std::string(key), std::move(value));
}

bool SettingsFile::Save() {
    if (!readable_ || path_.empty()) return false;
    const QString name = QString::fromStdString(path_);
    if (!QDir().mkpath(QFileInfo(name).absolutePath())) return false;
    // QSettings writes through QSaveFile: a whole new file, renamed over
    // the old one, so a crash mid-write leaves the last good settings.
    QSettings settings(name, QSettings::IniFormat);
    for (const auto& [key, value] : values_) {
        settings.setValue(QString::fromStdString(key), QString::fromStdString(value));
    }
    settings.sync();
    exists_ = exists_ || settings.status() == QSettings::NoError;
    return settings.status() == QSettings::NoError;
}

}  // namespace kelvane::desktop
