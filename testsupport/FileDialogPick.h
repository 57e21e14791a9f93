#pragma once
// Choosing in Qt's own file dialog from a test. selectFile() leaves the name box alone
// while the box has the focus, and whether it has it yet is a race with the window
// becoming active; accept() then finds nothing chosen and the dialog stays open (the
// test hangs in exec()). The name box is filled here whenever selectFile left it empty.
// Header-only: only suites that link Qt Widgets include it.

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace velmor::test {

// `selection` is what selectFile takes: one path, or names in quotes.
inline void pickInFileDialog(QFileDialog *dialog, const QString &selection,
                             Qt::ConnectionType accept = Qt::DirectConnection)
{
    dialog->selectFile(selection);
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (name && name->text().isEmpty()) {
        const QFileInfo info(selection);
        const bool onePath = !selection.contains(QLatin1Char('"')) && info.isAbsolute();
        name->setText(onePath && QDir(info.path()) == dialog->directory() ? info.fileName() : selection);
    }
    if (accept == Qt::DirectConnection)
        static_cast<QDialog *>(dialog)->accept(); // virtual: the file dialog's own accept runs
    else
        QMetaObject::invokeMethod(dialog, "accept", accept);
}

} // namespace velmor::test
