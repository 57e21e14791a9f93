#pragma once
// The packing page offscreen against the fake cloud (back end 0) and the gateway fake
// (back ends 1 to 3), typed into as a scanner does: the keys of a bar code, then Return.
// Shared by the packing page's test suites.

#include "FileDialogPick.h"
#include "MyPacking2.h"

#include "app/tests/CloudFixture.h"
#include "app/tests/RecordingSpeech.h"
#include "app/tests/StationTestSupport.h"

#include "BaseFolder.h"
#include "LocalDataProxy.h"
#include "BraskoServicesManeger.h"
#include "FileBytes.h"
#include "HttpUtil.h"
#include "KeltraServiceManager.h"
#include "LogCapture.h"
#include "OrderServiceManager.h"
#include "PlatformFake.h"
#include "RowButtonDelegate.h"
#include "ServiceProxy.h"
#include "ToastTipWidget.h"
#include "VoicePlayer.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace packingtest {

using namespace velmor::test;
using stationtest::BoxCollector;

inline void installColumns()
{
    QDir().mkpath(Velmor::basePath("Config"));
    const QString target = Velmor::basePath("Config/diyWaitPackTableCfg.xml");
    QFile::remove(target);
    QVERIFY(QFile::copy(VELMOR_SOURCE_DIR "/station/packing/config/diyWaitPackTableCfg.xml", target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

// The package label template the labels are printed with.
inline void installLabelTemplate()
{
    const QString labels = Velmor::basePath("Config/LabelConfig") + "/";
    QDir().mkpath(labels);
    QFile::remove(labels + "Label.lrxml");
    QVERIFY(QFile::copy(VELMOR_SOURCE_DIR "/platform/reportengine/Config/LabelConfig/Label.lrxml", labels + "Label.lrxml"));
}

// The texts of the toasts on screen now; they are closed so the next step starts clean.
inline QStringList takeToasts()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *toast = qobject_cast<ToastTipWidget *>(w);
        // One taken before waits for its deletion hidden.
        if (toast && !toast->isHidden()) {
            if (auto *label = toast->findChild<QLabel *>("label"))
                texts << label->text();
            toast->hide();
            toast->deleteLater();
        }
    }
    return texts;
}

// Every phrase the page had the player speak since the last call.
using stationtest::takeSpoken;

inline QString soundPlayed()
{
    const QString file = QFileInfo(VoicePlayerTestAccess::lastSound(VoicePlayer::instance())).fileName();
    VoicePlayerTestAccess::forgetSound(VoicePlayer::instance());
    return file;
}



inline const QString mesApi = QStringLiteral("/nivexa-webapi/api/torvik/");
inline const QString packingReport = QStringLiteral("/nivexa-reporting-web/api/torvik/saveTorvikPackingSync");

// The lines printPackLabels wrote since the last call: the pack IDs of each job.
inline QStringList printed()
{
    QStringList jobs;
    for (const QString &line : qAsConst(capturedLog()))
        if (line.startsWith(QLatin1String("print pack labels: ")))
            jobs << line.mid(19);
    capturedLog().clear();
    return jobs;
}

// Small orders whose bar codes are their part ids, so they scan alike on every back end.
// one panel of three units, one panel, two hinges.
inline const QByteArray unitsOrder =
    "<Root><Cabinet Name=\"甲柜\" Uid=\"QC\" OrderNo=\"Q-1\" RoomName=\"厨房\"><Panels>"
    "<Panel ID=\"Q-P1\" panelID=\"Q-P1\" Name=\"层板\" Num=\"3\" Length=\"500\" Width=\"300\" Thickness=\"18\"/>"
    "<Panel ID=\"Q-P2\" panelID=\"Q-P2\" Name=\"顶板\" Length=\"500\" Width=\"400\" Thickness=\"18\"/>"
    "</Panels><Metals><Metal Id=\"Q-M1\" metalID=\"Q-M1\" Name=\"铰链\" Num=\"2\" Style=\"35mm杯\"/></Metals>"
    "</Cabinet></Root>";
// F-1: panels of 600 x 400 and 1000 x 500 and one handle.
inline const QByteArray finishOrder =
    "<Root><Cabinet Name=\"乙柜\" Uid=\"FC\" OrderNo=\"F-1\" RoomName=\"卧室\"><Panels>"
    "<Panel ID=\"F-P1\" panelID=\"F-P1\" Name=\"侧板\" Length=\"600\" Width=\"400\" Thickness=\"18\"/>"
    "<Panel ID=\"F-P2\" panelID=\"F-P2\" Name=\"门板\" Length=\"1000\" Width=\"500\" Thickness=\"18\"/>"
    "</Panels><Metals><Metal Id=\"F-M1\" metalID=\"F-M1\" Name=\"拉手\" Num=\"1\" Style=\"孔距128\"/></Metals>"
    "</Cabinet></Root>";


using velmor::test::readFile;

// Writes the file whole, making its folder first.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    return velmor::test::writeFile(path, bytes);
}

// The demo order's file, copied into `folder`.
inline QString copyDemoOrder(const QString &folder, const QString &name = QStringLiteral("DEMO-0001.xml"))
{
    const QString path = folder + QLatin1Char('/') + name;
    writeBytes(path, readFile(QStringLiteral(":/fakecloud/fixtures/DEMO-0001.xml")));
    return path;
}

inline QStringList localFolders()
{
    return QDir(Velmor::basePath("temp/local")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Bar code -> part ID of an order file's panels and hardware.
inline QMap<QString, QString> partIdsOf(const QString &orderFile)
{
    QMap<QString, QString> ids;
    const QByteArray bytes = readFile(orderFile);
    QXmlStreamReader xml(bytes);
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("Panel"))
            ids.insert(a.value("ID").toString(), a.value("panelID").toString());
        else if (xml.name() == QLatin1String("Metal"))
            ids.insert(a.value("Id").toString(), a.value("metalID").toString());
    }
    return ids;
}

inline QJsonArray packagesOf(const QString &folder)
{
    return QJsonDocument::fromJson(readFile(folder + "/packages.json")).array();
}

// Answers the next file dialog with `files` (absolute paths), or cancels it when empty.
inline void answerFileDialog(const QStringList &files)
{
    stationtest::whenModalShows<QFileDialog>([files](QFileDialog *dialog) {
        if (files.isEmpty()) {
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return;
        }
        if (files.size() == 1) {
            velmor::test::pickInFileDialog(dialog, files.first(), Qt::QueuedConnection);
            return;
        }
        dialog->setDirectory(QFileInfo(files.first()).path());
        QStringList quoted;
        for (const QString &f : files)
            quoted << QLatin1Char('"') + QFileInfo(f).fileName() + QLatin1Char('"');
        velmor::test::pickInFileDialog(dialog, quoted.join(QLatin1Char(' ')), Qt::QueuedConnection);
    });
}

class PackingPageFixture
{
protected:
    // From initTestCase, init and cleanup.
    void startFixture();
    void resetFixture();
    void endFixture();

    void scan(const QString &code);
    // Back end `type`, logged in as the main window would, with the page shown again.
    void useBackEnd(int type);
    void addOrder(const QString &orderNo, const QByteArray &xml);
    void putPacks(const QList<int> &states);
    // The button a table draws in a cell: its text, " (off)" added when it is disabled;
    // empty when the cell has none.
    QString rowButton(const char *table, int row, int column) const;
    void clickRowButton(const char *table, int row, int column);
    // Widgets placed in the page's table cells: a table of thousands of rows has none.
    int rowWidgets() const;
    int rowOfState(const QString &state) const;
    QString waitingUnits(const QString &code) const;
    // The wait table's row of the part with this bar code; -1 when none.
    int waitRow(const QString &code) const;
    QStringList storedNumbers() const;
    // A local packing folder made from the demo order and loaded once; its path after the load.
    QString makeFolder();
    // The page continues a local packing folder, as chosen in its dialog.
    void openFolder(const QString &folder);
    QString cell(const char *table, int row, int column) const;
    int rows(const char *table) const { return m_page->findChild<QTableWidget *>(table)->rowCount(); }
    QString label(const char *name) const { return m_page->findChild<QLabel *>(name)->text(); }

    stationtest::CloudFixture m_cloud;
    QScopedPointer<MyPacking2> m_page;
    QScopedPointer<BoxCollector> m_boxes; // answers every box a test does not watch itself
};

inline void PackingPageFixture::startFixture()
{
    QVERIFY(m_cloud.start());
    stationtest::useRecordingEngine(stationtest::RecordingEngine::WaitForFinish, {});
    QVERIFY(VoicePlayer::instance()->initSpeech(3));
    startLogCapture();
}

inline void PackingPageFixture::resetFixture()
{
    m_cloud.cloud.reset(new FakeCloud(m_cloud.platform));
    m_cloud.cloud->addAccount("demo", "demo", "U1", "演示用户");
    QString error;
    QVERIFY2(m_cloud.cloud->addDemoOrder(&error), qPrintable(error));
    m_cloud.cloud->serveGateway(*m_cloud.fakeGateway);
    m_cloud.cloud->serveReporting(m_cloud.gateway);
    m_cloud.gateway.clearRequests();
    CommonConfig::instance()->setProjListConfig(false);
    g_currentOrderId.clear();
    QVERIFY(QDir(Velmor::basePath("temp")).removeRecursively());
    installColumns();
    stationtest::CloudFixture::configure(0, true);
    dbg::ServiceProxy::instance()->setServiceType(0);
    CommonConfig::instance()->setFunctionnalConfig(FunctionnalConfig());
    CommonConfig::instance()->setPrintSetting(PrintSetting());
    CommonConfig::instance()->setVoiceSetting(VoiceTips());
    QVERIFY(stationtest::CloudFixture::logInToPlatform());
    m_cloud.platform.clearRequests();
    m_boxes.reset(new BoxCollector);
    m_page.reset(new MyPacking2());
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.data()));
    takeToasts();
    takeSpoken();
    soundPlayed();
    capturedLog().clear();
}

inline void PackingPageFixture::endFixture()
{
    m_page.reset();
    if (m_boxes && !m_boxes->seen.isEmpty() && QTest::currentTestFailed())
        qWarning() << "boxes shown:" << m_boxes->texts();
    m_boxes.reset();
    dbg::HttpUtil::setTimeoutsForTest(0, 0);
    takeToasts();
}

inline void PackingPageFixture::scan(const QString &code)
{
    auto *entry = m_page->findChild<QLineEdit *>("scanEnter");
    entry->setFocus();
    QTest::keyClicks(entry, code);
    QTest::keyClick(entry, Qt::Key_Return);
}

inline QString PackingPageFixture::cell(const char *table, int row, int column) const
{
    const QTableWidgetItem *item = m_page->findChild<QTableWidget *>(table)->item(row, column);
    return item ? item->text() : QString();
}

inline void PackingPageFixture::useBackEnd(int type)
{
    stationtest::CloudFixture::configure(type, true);
    dbg::ServiceProxy::instance()->setServiceType(type);
    if (type == 1) {
        QString error;
        QVERIFY2(dbg::OrderServiceManager::instance()->Login("mes01", "pw-mes", QString(), QString(), QString(), error),
                 qPrintable(error));
    } else if (type >= 2) {
        QVERIFY2(dbg::KeltraServiceManager::KeltraLogin("mes01", "pw-mes"), qPrintable(dbg::KeltraServiceManager::getErrorMsg()));
    }
    // The reporting token as the main window's back-end login hands it over.
    dbg::BraskoServicesManeger::setCRMAccountFlag(type == 0);
    dbg::BraskoServicesManeger::setReportingToken(type == 0 ? dbg::BraskoServicesManeger::getUserTicket()
                                                            : dbg::KeltraServiceManager::getToken());
    m_page->hide();
    m_page->show();
    m_cloud.platform.clearRequests();
    m_cloud.gateway.clearRequests();
}

inline void PackingPageFixture::addOrder(const QString &orderNo, const QByteArray &xml)
{
    QString error;
    QVERIFY2(m_cloud.cloud->store().addOrder(QJsonObject{{"orderNo", orderNo}, {"orderId", "OID-" + orderNo}}, xml, &error),
             qPrintable(error));
    // The order folder holds the file already, as after an earlier download.
    const QString folder = Velmor::basePath("temp/" + orderNo);
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + "/" + orderNo + ".xml");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml);
}

// Packs PKT1, PKT2, … of DEMO-0001 numbered 1, 2, … in the given states, pack i holding part i.
inline void PackingPageFixture::putPacks(const QList<int> &states)
{
    for (int i = 0; i < states.size(); ++i) {
        FakePack pack;
        pack.orderNo = "DEMO-0001";
        pack.packNo = QStringLiteral("PKT%1").arg(i + 1);
        pack.packSeq = i + 1;
        pack.packState = states.at(i);
        pack.packQty = 1;
        pack.partItems = {{QStringLiteral("DEMO-0001-P%1").arg(i + 1, 2, 10, QLatin1Char('0')), 1}};
        m_cloud.cloud->store().putPack(pack);
    }
}

inline QString PackingPageFixture::rowButton(const char *table, int row, int column) const
{
    auto *view = m_page->findChild<QTableWidget *>(table);
    const QModelIndex index = view->model()->index(row, column);
    const QString text = index.data().toString();
    if (!qobject_cast<RowButtonDelegate *>(view->itemDelegateForColumn(column)) || text.isEmpty())
        return QString();
    return text + ((index.flags() & Qt::ItemIsEnabled) ? QString() : QStringLiteral(" (off)"));
}

inline void PackingPageFixture::clickRowButton(const char *table, int row, int column)
{
    QVERIFY2(!rowButton(table, row, column).isEmpty(), qPrintable(QStringLiteral("no button at %1, %2").arg(row).arg(column)));
    auto *view = m_page->findChild<QTableWidget *>(table);
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    // The button acts once the click's event is done.
    QCoreApplication::processEvents();
}

inline int PackingPageFixture::rowWidgets() const
{
    int widgets = 0;
    for (QTableWidget *table : m_page->findChildren<QTableWidget *>())
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                widgets += table->cellWidget(r, c) ? 1 : 0;
    return widgets;
}

inline int PackingPageFixture::rowOfState(const QString &state) const
{
    for (int r = 0; r < rows("tableWidget_Package"); ++r)
        if (cell("tableWidget_Package", r, 5) == state)
            return r;
    return -1;
}

// The "数量" of the part's wait row; "-" when it has none.
inline QString PackingPageFixture::waitingUnits(const QString &code) const
{
    auto *wait = m_page->findChild<QTableWidget *>("tableWidget_Panel");
    int column = -1;
    for (int c = 0; c < wait->columnCount(); ++c)
        if (wait->horizontalHeaderItem(c)->text() == QStringLiteral("数量"))
            column = c;
    const int r = waitRow(code);
    if (r < 0)
        return QStringLiteral("-");
    return column >= 0 ? wait->item(r, column)->text() : QString();
}

inline int PackingPageFixture::waitRow(const QString &code) const
{
    auto *wait = m_page->findChild<QTableWidget *>("tableWidget_Panel");
    for (int r = 0; r < wait->rowCount(); ++r)
        if (wait->item(r, 1)->text() == code)
            return r;
    return -1;
}

// "number=seq" of every pack of DEMO-0001 at the fake.
inline QStringList PackingPageFixture::storedNumbers() const
{
    QStringList out;
    for (const FakePack &pack : m_cloud.cloud->store().packs("DEMO-0001"))
        out << QStringLiteral("%1=%2").arg(pack.packNo).arg(pack.packSeq);
    out.sort();
    return out;
}

inline QString PackingPageFixture::makeFolder()
{
    const QString folder = Velmor::basePath("temp/local/20260101_120000_1");
    copyDemoOrder(folder + "/srcFiles");
    QString error;
    LocalDataProxy source(folder, error);
    [&] { QVERIFY2(error.isEmpty(), qPrintable(error)); }();
    return source.folder();
}

inline void PackingPageFixture::openFolder(const QString &folder)
{
    answerFileDialog({folder});
    m_page->findChild<QPushButton *>("btn_localEditPackage")->click();
}

} // namespace packingtest
