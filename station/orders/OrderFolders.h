#pragma once
// The local order folders (temp/<name of the order number> in the base folder) and the one
// road by which every order tab downloads into them: the files come into a staging folder
// that no order number can name, and replace the order files of the order folder (nothing
// else in it) only once the download brought at least one order file. A failed or killed
// download leaves the previous files.

#include <QString>
#include <QStringList>

#include <functional>

namespace orderfolders {

// <base>/temp
QString tempFolder();
// <base>/temp/<velmor::orderPathName(number)>; empty for an empty number.
QString orderFolder(const QString &orderNo);
// Names of the order files ("*.xml", readable files directly in the folder), by name;
// empty for an unusable order number or a missing folder.
QStringList orderFileNames(const QString &orderNo);
// The same as full paths.
QStringList orderFilePaths(const QString &orderNo);
// The message for an order number that cannot name a folder.
QString unusableNumberText(const QString &orderNo);

// Fetches the order's files into `folder` (empty, created); false with a reason.
using FetchFiles = std::function<bool(const QString &folder, QString *error)>;

// Runs `fetch` into a fresh staging folder and, when it succeeded with at least one order
// file, puts its order files in place of the order folder's. Answers the order files' paths; an
// empty list with `error` set on failure (the order folder is then as it was).
QStringList downloadStaged(const QString &orderNo, const FetchFiles &fetch, QString *error);

// Finishes what a killed download left: order files moved aside but not replaced come
// back, staging folders go. Runs when the order page is built.
void recoverInterruptedDownloads();

} // namespace orderfolders
