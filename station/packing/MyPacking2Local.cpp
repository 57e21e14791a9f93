// The packing page's local packing folders: importing cutting-list files into a new one,
// and continuing one packed before.
#include "MyPacking2.h"

#include "BaseFolder.h"
#include "CommonConfig.h"
#include "LocalDataProxy.h"
#include "PackingLog.h"
#include "VelmorMessageBox.h"
#include "common/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {

QString localFoldersRoot()
{
    return Velmor::basePath(QStringLiteral("temp/local"));
}

} // namespace

bool MyPacking2::pageIsBusy()
{
    if (tableWidget_Panel->rowCount() == 0 && tableWidget_temp->rowCount() == 0 && tableWidget_Package->rowCount() == 0)
        return false;
    showMessageBox(this, QStringLiteral("提示"), QStringLiteral("请先完成当前的打包操作！"));
    return true;
}

bool MyPacking2::openLocalFolder(const QString &folder)
{
    m_errorText.clear();
    auto source = QSharedPointer<LocalDataProxy>::create(folder, m_errorText);
    if (!m_errorText.isEmpty()) {
        // The page keeps its source: packs never go to a folder that did not load.
        showMessageBox(this, tr("错误"), m_errorText);
        m_errorText.clear();
        return false;
    }
    m_dataInterface = source;
    // The order files are where the source found them, under the folder's new name too.
    m_orderFolder = source->folder() + QStringLiteral("/files/");
    CommonConfig::instance()->setNetPackageFlag(false);
    m_cabinetList.clear();
    m_partInfoList.clear();
    recountSums();
    m_orderLoaded = false;
    loadOrderParts(false);
    m_orderLoaded = true;
    return true;
}

void MyPacking2::chooseLocalPackingFolder()
{
    const QSignalBlocker blocker(btn_localEditPackage);
    if (pageIsBusy())
        return;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("选择本地打包文件夹"), localFoldersRoot() + QLatin1Char('/'),
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    openLocalFolder(folder);
}

void MyPacking2::importLocalOrderFiles()
{
    const QSignalBlocker blocker(btn_ImportXml);
    if (pageIsBusy())
        return;
    const QStringList files = QFileDialog::getOpenFileNames(
        this, tr("导入拆单文件"), QStringLiteral("."),
        tr("Velmor数据格式文件(*.xml);;EXCEL文件(*.xlsx *.xls *.csv *.pnx);;所有支持格式(*.xml *.xlsx *.csv *.pnx)"));
    if (files.isEmpty())
        return;
    const QString folder = QStringLiteral("%1/%2_%3")
                               .arg(localFoldersRoot(), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")))
                               .arg(files.size());
    // An import of the same second: its files are not mixed with these.
    if (QFileInfo::exists(folder)) {
        showMessageBox(this, tr("错误"), tr("本地打包文件夹%1已存在！").arg(folder));
        return;
    }
    const QString sources = folder + QStringLiteral("/srcFiles");
    QDir().mkpath(sources);
    // A folder missing one of the chosen files would pack an order without it.
    auto fail = [&](const QString &text) {
        QDir(folder).removeRecursively();
        showMessageBox(this, tr("错误"), text);
        qCDebug(lcPacking).noquote() << velmor::forLog(text, velmor::logMessageChars);
    };
    QSet<QString> names;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        if (names.contains(name)) {
            fail(tr("选择的文件中有同名文件：%1").arg(name));
            return;
        }
        names.insert(name);
        const QString target = sources + QLatin1Char('/') + name;
        QString reason;
        if (!velmor::copyFileAtomically(file, target, &reason)) {
            fail(tr("复制文件%1失败：%2").arg(file, reason));
            return;
        }
    }
    openLocalFolder(folder);
}
