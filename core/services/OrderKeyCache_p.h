#pragma once
// The local order-key cache that both order clients keep ("temp/local/CRMOrderKeyInfo.json"
// for the platform, "temp/local/KavuOrderKeyInfo.json" for the order platform):
// {"orderInfo": [{"orderNo": ..., "xmlInfo": [file objects]}]}, one entry per order.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace dbg::orderkeys {

// The cache's entries; `present` tells whether a usable file was there. A file that does not
// parse is renamed aside (kept for a look) and counts as absent, so that it is rebuilt instead
// of failing every later check; a top level that is not an object counts as no entries.
// False with `error` only when the file cannot be read or set aside.
bool load(const QString &path, QJsonArray *entries, bool *present, QString *error);

// The first entry of `orderNo`; empty when there is none.
QJsonObject find(const QJsonArray &entries, const QString &orderNo);

// Records `entry`: it replaces the first entry of its "orderNo" in place, or goes to the end.
// The file then holds "orderInfo" alone, written through a temp file and a rename. False with
// the file system's (or the parser's) text in `error`.
bool record(const QString &path, const QJsonObject &entry, QString *error);

} // namespace dbg::orderkeys
