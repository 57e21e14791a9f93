// The export of a job's labels: images renamed after the label name pattern, PDF files per
// board and of all labels, the leftover labels, and the maps that tell the host which file
// belongs to which label.
#include "LabelingAPI.h"

#include "BaseFolder.h"
#include "CMachineType.h"
#include "HostBridge.h"
#include "LabelConfigManager.h"
#include "LabelManager.h"
#include "LabelingLog_p.h"
#include "cSettingConfig.h"
#include "common/AtomicFile.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

using velmor::labeling::getAppProperty;

using BoardLabels = QMap<QString, QStringList>;
using MergedLabels = QMap<QString, QMap<int, QString>>;
using LabelRecords = QMap<QString, QJsonObject>;
using FileNames = QMap<QString, QString>;
using PanelList = QList<QSharedPointer<PRODENTITY::CPanel>>;

// The names are written out in full because lookup by type name goes by this text, and the aliases
// above are local to this source. Registering a type again under the same name is harmless, so the
// constructor can call this for each export.
void registerLabelExportTypes()
{
    qRegisterMetaType<BoardLabels>("QMap<QString,QStringList>");
    qRegisterMetaType<MergedLabels>("QMap<QString,QMap<int,QString> >");
    qRegisterMetaType<LabelRecords>("QMap<QString,QJsonObject>");
    qRegisterMetaType<FileNames>("QMap<QString,QString>");
    qRegisterMetaType<PanelList>("QList<QSharedPointer<PRODENTITY::CPanel>>");
}

namespace {

// One export from arguments to answer. The members carry what one step leaves for the next, so an
// object serves a single run(). Images are first saved under their panel ids and then moved to
// their label names; m_claimed, m_pending and m_displaced together keep one label's image from
// landing on another's. These hold cleaned absolute paths that are compared as plain text, so a
// path must come from inside() or be built the same way.
class Export
{
public:
    Export(const QList<QVariant> &arguments);
    bool run();

private:
    void firstType();
    void secondType();
    void thirdType();
    void finalRenaming();
    void leftovers(bool merged);

    bool rename(const QString &id, const QString &name, FileNames &map, QString *destinationFolder = nullptr,
                const QString &sourcePrefix = QString());
    bool moveFile(const QString &from, const QString &to);
    QString inside(const QString &path);
    QString claim(const QString &path, const QString &own = QString());
    void collectSources();
    void restoreDisplaced();
    void skip(const QString &what, bool failure = true);
    QString labelName(const QString &id);
    QStringList boardPages(const QString &board, bool merge) const;
    void writeProperty(const char *name, const FileNames &map);

    // Prefix of the application properties read and written here, and the name of the job's folder
    // under temp.
    QString m_key;
    QString m_folder;   // a prefix: names are appended to it directly
    QString m_root;     // the folder every file must stay in
    // Board -> ids of its labels, used as the page list of the board's PDF.
    BoardLabels m_boards;
    // Board -> order number -> label id; takes the place of m_boards for the first type's pages
    // when IsMergeWasteLabel is set.
    MergedLabels m_merged;
    PanelList m_panels;
    QString m_machine;
    QString m_type;
    QSharedPointer<PRODENTITY::LabelModel> m_record;
    // Extension of the image files, without the dot.
    QString m_fmt;
    // Board -> NC file names; for the first and second type a board with none gets no PDF and adds
    // no pages to AllLabel.pdf.
    BoardLabels m_ncNames;
    // Panel id -> the record its label name is made from.
    LabelRecords m_records;
    QMap<QString, QString> m_pdfNames;   // board -> PDF name
    QSet<QString> m_claimed;            // destinations given out in this export
    QSet<QString> m_pending;            // label images still under their panel id
    // Labels of each id renamed so far in one renaming pass: the engine writes the second
    // label of an id (a panel placed twice) as "<id>_2", the third "<id>_3".
    QHash<QString, int> m_labelsOf;
    // Ids whose labels cannot be told apart by those names: a repeated "1003" and a panel
    // "1003_2" of its own. Naming either from the images gave one panel the other's label.
    QSet<QString> m_ambiguous;
    QMap<QString, QString> m_displaced; // such an image moved aside: its place -> where it is now
    QStringList m_skipped;              // told to the host in one message
    // Once false it stays false: a failed step is noted here and the export goes on with the
    // remaining ones.
    bool m_ok = true;
    const CMachineType *m_types = CMachineType::getInstance();
};

// The arguments come in a fixed order: key, folder prefix, boards, merged boards, panels. One that
// is missing or of another type becomes an empty value instead of an error.
Export::Export(const QList<QVariant> &arguments)
{
    registerLabelExportTypes();
    m_key = arguments.value(0).toString();
    m_folder = arguments.value(1).toString();
    m_boards = arguments.value(2).value<BoardLabels>();
    m_merged = arguments.value(3).value<MergedLabels>();
    m_panels = arguments.value(4).value<PanelList>();
    // With "/out/J7/" the root is /out/J7; with "/out/J7_" it is /out, and label 1003 is written
    // as /out/J7_1003 plus its extension.
    const bool prefixIsFolder = m_folder.endsWith(QLatin1Char('/')) || m_folder.endsWith(QLatin1Char('\\'));
    m_root = QDir::cleanPath(QFileInfo(prefixIsFolder ? m_folder : QFileInfo(m_folder).path()).absoluteFilePath());
}

// Returns the cleaned absolute path, or an empty string once the skip is recorded and the export
// marked as failed, so callers test for empty before they use it. Cleaning comes first so that a
// name with ".." in it is judged by the place it leads to.
QString Export::inside(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (velmor::isInside(m_root, clean))
        return clean;
    qCWarning(lcLabeling) << "label export skips a file outside the export folder:" << path;
    skip(QDir::toNativeSeparators(path));
    return QString();
}

// An item is listed once however often it is skipped. With `failure` false, as for a board without
// labels, the host is still told but run() can return true.
void Export::skip(const QString &what, bool failure)
{
    if (!m_skipped.contains(what))
        m_skipped << what;
    if (failure)
        m_ok = false;
}

// `path`, or the first free "<stem>_<n>.<ext>" when another file of this export took it.
QString Export::claim(const QString &path, const QString &own)
{
    // Only m_claimed is asked, not the disk, so a file left by an earlier export is replaced and
    // not numbered around. "P.bmp" asked for three times gives "P.bmp", "P_2.bmp" and "P_3.bmp". A
    // destination equal to `own` is accepted even when it is already claimed.
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    QString destination = path;
    for (int n = 2; m_claimed.contains(destination) && destination != own; ++n)
        destination = suffix.isEmpty() ? QStringLiteral("%1_%2").arg(stem).arg(n)
                                       : QStringLiteral("%1_%2.%3").arg(stem).arg(n).arg(suffix);
    m_claimed.insert(destination);
    return destination;
}

// The images that wait to be renamed: a label whose name is another label's id must not
// overwrite that image before it has moved.
void Export::collectSources()
{
    // Has to run after the images are saved and before the first renaming, because only files that
    // exist now are entered.
    QStringList ids;
    for (const QStringList &board : qAsConst(m_boards))
        ids += board;
    for (const QSharedPointer<PRODENTITY::CPanel> &panel : qAsConst(m_panels)) {
        if (panel)
            ids << panel->get_ID();
    }
    QHash<QString, int> copies;
    for (const QString &id : qAsConst(ids)) {
        if (!velmor::isSafePathComponent(id))
            continue;
        // The same numbering as in rename(), so that both arrive at the same path for a label:
        // "1003" first, then "1003_2".
        const int copy = ++copies[id];
        const QString source = copy > 1 ? QStringLiteral("%1_%2").arg(id).arg(copy) : id;
        const QString path = QDir::cleanPath(QFileInfo(m_folder + source + QLatin1Char('.') + m_fmt).absoluteFilePath());
        if (QFileInfo(path).isFile())
            m_pending.insert(path);
    }
    // An id counted three times is tested against "1003_2" and "1003_3". If one of these is itself
    // an id, both ids become ambiguous and rename() refuses them.
    for (auto it = copies.constBegin(); it != copies.constEnd(); ++it) {
        for (int copy = 2; copy <= it.value(); ++copy) {
            const QString other = QStringLiteral("%1_%2").arg(it.key()).arg(copy);
            if (copies.contains(other)) {
                m_ambiguous << it.key() << other;
                qCWarning(lcLabeling) << "label images of" << it.key() << "and" << other << "cannot be told apart";
            }
        }
    }
}

// An image moved aside whose label was never renamed goes back to its place, or when that
// was taken, to the next free "<stem>_<n>" beside it (a later label of a repeated id).
void Export::restoreDisplaced()
{
    // Here the disk is asked, unlike in claim(): the renaming is over, so whatever stands at the
    // place must be kept. With "B.bmp" occupied the image returns as "B_2.bmp".
    for (auto it = m_displaced.constBegin(); it != m_displaced.constEnd(); ++it) {
        QString place = it.key();
        const QString suffix = QFileInfo(place).suffix();
        const QString stem = place.left(place.size() - suffix.size() - 1);
        for (int n = 2; QFileInfo::exists(place); ++n)
            place = QStringLiteral("%1_%2.%3").arg(stem).arg(n).arg(suffix);
        m_claimed.insert(place);
        // On failure the host is told the ".moving-" path, since that is where the image can be
        // found.
        if (!moveFile(it.value(), place)) {
            qCWarning(lcLabeling) << "label image left at" << it.value();
            skip(QDir::toNativeSeparators(it.value()));
        }
    }
    m_displaced.clear();
}

// Without a record the id itself is the label name. The record is copied first, so the call cannot
// alter the one in m_records.
QString Export::labelName(const QString &id)
{
    const auto it = m_records.constFind(id);
    if (it == m_records.constEnd())
        return id;
    QJsonObject record = it.value();
    return LABELAPI_GetLabelName(m_machine, record);
}

// An unknown board gives an empty list, which callers must not hand on as a PDF.
QStringList Export::boardPages(const QString &board, bool merge) const
{
    if (!merge)
        return m_boards.value(board);
    return m_merged.value(board).values();   // ascending order number
}

// Key "J7" and name "MapLabelName" give the property "J7_MapLabelName"; a map from an earlier
// export under the same key is replaced.
void Export::writeProperty(const char *name, const FileNames &map)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty((m_key + QLatin1Char('_') + QLatin1String(name)).toUtf8().constData(), QVariant::fromValue(map));
}

bool Export::moveFile(const QString &from, const QString &to)
{
    // One rename that replaces the destination; copy and delete only across file systems.
    if (velmor::replaceFile(from, to))
        return true;
    QString why;
    // A folder at the destination is refused before any copying. The source is removed only after
    // the copy has succeeded, so a failed move leaves the image where it was.
    if (QFileInfo(to).isDir() || !velmor::copyFileAtomically(from, to, &why)) {
        qCWarning(lcLabeling) << "cannot move" << from << "to" << to << why;
        return false;
    }
    QFile::remove(from);
    return true;
}

// Moves one label's image from its id to its name and notes the file name for the host. Take label
// 1 named "2" and label 2 named "1": 2.bmp first goes to 2.bmp.moving-1, 1.bmp becomes 2.bmp, and
// when label 2 comes up it is fetched from the moved file and becomes 1.bmp.
bool Export::rename(const QString &id, const QString &name, FileNames &map, QString *destinationFolder,
                    const QString &sourcePrefix)
{
    // The id names the file like any other name: one component inside the export folder.
    if (!velmor::isSafePathComponent(id)) {
        qCWarning(lcLabeling) << "label export skips a panel id that cannot be a file name:" << id;
        skip(id);
        return false;
    }
    if (m_ambiguous.contains(id)) {
        skip(id);
        return false;
    }
    // Counted before the image is looked for, so a missing first image does not make the second
    // label of the id use the wrong file. The count is only right if m_labelsOf was cleared at the
    // start of the pass.
    const int copy = ++m_labelsOf[id];
    const QString source = copy > 1 ? QStringLiteral("%1_%2").arg(id).arg(copy) : id;
    const QString sourcePath = inside((sourcePrefix.isEmpty() ? m_folder : sourcePrefix) + source + QLatin1Char('.') + m_fmt);
    if (sourcePath.isEmpty())
        return false;
    // An earlier label may have pushed this image aside; then it is read from there, while
    // sourcePath stays its key in the maps.
    const QString current = m_displaced.value(sourcePath, sourcePath);
    // No image for this label: nothing is moved, and this alone does not fail the export.
    if (!QFileInfo(current).isFile())
        return false;
    // A label name can bring sub-folders, so the result is checked again and its folder is created
    // before the move.
    QString destination = inside(m_folder + name + QLatin1Char('.') + m_fmt);
    if (destination.isEmpty())
        return false;
    // A name given out before in this export: this label gets its own file. Its own place
    // counts as free only while its image is still there.
    destination = claim(destination, current == sourcePath ? sourcePath : QString());
    if (destination != current) {
        if (m_pending.contains(destination) && destination != sourcePath) {
            // Another label's image, not renamed yet: it moves aside first.
            const QString aside = QStringLiteral("%1.moving-%2").arg(destination).arg(m_displaced.size() + 1);
            if (!moveFile(destination, aside)) {
                m_ok = false;
                return false;
            }
            // The path is about to hold this label's image. It must leave m_pending, and
            // m_displaced now tells the other label where its own image went.
            m_pending.remove(destination);
            m_displaced.insert(destination, aside);
        }
        if (!QDir().mkpath(QFileInfo(destination).path()) || !moveFile(current, destination)) {
            m_ok = false;
            return false;
        }
        // Otherwise restoreDisplaced() would try to bring back an image that has already found its
        // name.
        m_displaced.remove(sourcePath);
    }
    // Also reached when the image already had the right name. From here on the source path is no
    // longer protected as a waiting image.
    m_pending.remove(sourcePath);
    // The map has one file per id: the first label's.
    if (!map.contains(id))
        map.insert(id, QFileInfo(destination).fileName());
    if (destinationFolder)
        *destinationFolder = QFileInfo(destination).path();
    return true;
}

// Runs the steps in an order they depend on: save all images under their ids, read the host's
// maps, note which images wait, let the type's method make PDFs and leftovers, rename, and put
// back what is still aside. Problems are collected on the way and reported in one message at the
// end.
bool Export::run()
{
    // The host answers with the machine name first and the machine type second.
    const QStringList answer = velmor::labeling::sendAppEventList(velmor::labeling::MachineOfProductEvent, {m_key})
                                   .toStringList();
    m_machine = answer.value(0);
    m_type = answer.value(1);

    if (!QFileInfo(m_root).isDir() && !QDir().mkpath(m_root)) {
        qCWarning(lcLabeling) << "cannot create the export folder" << m_root;
        m_ok = false;
    }
    m_record = LabelConfigManager::instance()->get(m_machine);
    m_fmt = m_record->get_LableFormat();
    velmor::labeling::sendAppEvent(velmor::labeling::ExportProgressEvent,
                                   QCoreApplication::translate("LabelExport", "导出文件"),
                                   QCoreApplication::translate("LabelExport", "导出标签文件……"), 20, 0, 100);
    if (!LabelManager::getInstance(m_machine, m_type, QString(), QString())
             ->LabelAPI_SaveImage(m_folder, m_fmt, m_record->LabelResolution, QImage::Format(m_record->LabelDepthFormat)))
        m_ok = false;

    if (QCoreApplication *app = QCoreApplication::instance()) {
        m_ncNames = app->property((m_key + QStringLiteral("_MapBoardName_NCName")).toUtf8().constData()).value<BoardLabels>();
        m_records = app->property((m_key + QStringLiteral("_MapPanelID_NCInfo")).toUtf8().constData()).value<LabelRecords>();
    }

    collectSources();
    if (m_type == m_types->firstLabelType)
        firstType();
    else if (m_type == m_types->secondLabelType)
        secondType();
    else if (m_type == m_types->thirdLabelType)
        thirdType();
    // With IsBoardPDF set, firstType() and secondType() have already renamed board by board, and
    // another pass would look for images that have left their ids.
    if (!m_record->IsBoardPDF)
        finalRenaming();
    // Only after the last renaming pass: the leftover labels may push aside an image that
    // finalRenaming() still has to fetch.
    restoreDisplaced();
    if (!m_skipped.isEmpty()) {
        velmor::labeling::sendAppEvent(velmor::labeling::MessageEvent,
                                       QCoreApplication::translate("LabelExport", "提示信息"),
                                       QCoreApplication::translate("LabelExport", "导出标签时跳过了：\n%1")
                                           .arg(m_skipped.join(QLatin1Char('\n'))));
    }
    return m_ok;
}

// Makes the board PDFs and AllLabel.pdf, renames the images here only if board PDFs are wanted,
// and ends with the leftover labels.
void Export::firstType()
{
    const bool merge = m_record->IsMergeWasteLabel;
    // getInstance() hands out one shared object set to the machine and type last asked for.
    // `instance` therefore stays right only until another type is requested, which here happens no
    // earlier than in leftovers().
    LabelManager *instance = LabelManager::getInstance(m_machine, m_types->firstLabelType, QString(), QString());
    if (m_record->IsBoardPDF) {
        instance->ChangeLabel(false);
        QMap<QString, QStringList> pdfs;
        for (auto board = m_boards.constBegin(); board != m_boards.constEnd(); ++board) {
            if (m_ncNames.value(board.key()).isEmpty())
                continue;
            QString name;
            if (!board.value().isEmpty()) {
                // The PDF is named from the record of the board's first label, so boards whose
                // first labels expand alike meet in claim().
                QJsonObject record = m_records.value(board.value().first());
                name = LABELAPI_GetLabelPDFDirName(m_record->get_BoardPDFFolderSetting(), m_machine, record);
            }
            QString path = inside(m_folder + name + QStringLiteral(".pdf"));
            if (path.isEmpty())
                continue;
            // A board without a merged entry is passed over silently; one with an entry but no
            // pages is named in the final message.
            if (merge && !m_merged.contains(board.key()))
                continue;
            const QStringList pages = boardPages(board.key(), merge);
            if (pages.isEmpty()) {
                skip(QCoreApplication::translate("LabelExport", "%1（没有标签）").arg(board.key()), false);
                continue;
            }
            const QString claimed = claim(path);   // boards whose PDF names expand alike
            // Carries the number added by claim() over to the name: "/out/B1.pdf" has 11
            // characters, "/out/B1_2.pdf" has 13, so mid(7, 2) yields "_2" and the name becomes
            // "B1_2". An unchanged path adds nothing.
            name += claimed.mid(path.size() - 4, claimed.size() - path.size());
            path = claimed;
            QDir().mkpath(QFileInfo(path).path());
            m_pdfNames.insert(board.key(), name);
            pdfs.insert(path, pages);
        }
        if (!pdfs.isEmpty() && !instance->LabelAPI_SavePDF(pdfs))
            m_ok = false;
    }
    if (m_record->IsAllLabelPDF) {
        QStringList pages;
        // The map is walked in ascending board name, which fixes the page order of the combined
        // PDF.
        for (auto board = m_boards.constBegin(); board != m_boards.constEnd(); ++board) {
            if (m_ncNames.value(board.key()).isEmpty() || (merge && !m_merged.contains(board.key())))
                continue;
            pages += boardPages(board.key(), merge);
        }
        QMap<QString, QStringList> all{{m_folder + QStringLiteral("AllLabel.pdf"), pages}};
        if (!pages.isEmpty() && !instance->LabelAPI_SavePDF(all))
            m_ok = false;
    }
    if (m_record->IsBoardPDF) {
        FileNames names;
        // A pass starts counting afresh; with old counts the first label of an id would be looked
        // for as "<id>_2".
        m_labelsOf.clear();
        for (auto board = m_boards.constBegin(); board != m_boards.constEnd(); ++board) {
            for (const QString &id : board.value())
                rename(id, labelName(id), names);
        }
        writeProperty("MapLabelName", names);
    }
    leftovers(merge);
}

// Works like firstType(), but names each board's PDF after its NC file, and moves that PDF to
// where the board's images end up.
void Export::secondType()
{
    QMap<QString, QStringList> pdfs;
    if (m_record->IsBoardPDF) {
        for (auto board = m_boards.constBegin(); board != m_boards.constEnd(); ++board) {
            const QStringList nc = m_ncNames.value(board.key());
            if (nc.isEmpty())
                continue;
            // Both separators are brought to one form so that a dot is taken as the start of an
            // extension only behind the last of them: "A/B1.nc" becomes "A\B1" and finally "A/B1".
            const QString file = QString(nc.first()).replace(QLatin1Char('/'), QLatin1Char('\\'));
            const int dot = file.lastIndexOf(QLatin1Char('.'));
            const int slash = file.lastIndexOf(QLatin1Char('\\'));
            QString name;
            if (dot > slash)
                name = file.left(dot);
            else if (slash >= 0)
                name = file.left(slash);
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));   // folder separators
            QString path = inside(m_folder + name + QStringLiteral(".pdf"));
            if (path.isEmpty())
                continue;
            if (board.value().isEmpty()) {
                skip(QCoreApplication::translate("LabelExport", "%1（没有标签）").arg(board.key()), false);
                continue;
            }
            const QString claimed = claim(path);
            name += claimed.mid(path.size() - 4, claimed.size() - path.size());
            path = claimed;
            // Created here too: an NC name with a sub-folder would otherwise get no PDF at all.
            QDir().mkpath(QFileInfo(path).path());
            m_pdfNames.insert(board.key(), name);
            pdfs.insert(path, board.value());
        }
        if (!pdfs.isEmpty()
            && !LabelManager::getInstance(m_machine, m_types->secondLabelType, QString(), QString())->LabelAPI_SavePDF(pdfs))
            m_ok = false;
    }
    if (m_record->IsAllLabelPDF) {
        QStringList pages;
        for (auto board = m_boards.constBegin(); board != m_boards.constEnd(); ++board) {
            if (!m_ncNames.value(board.key()).isEmpty())
                pages += board.value();
        }
        QMap<QString, QStringList> all{{m_folder + QStringLiteral("AllLabel.pdf"), pages}};
        if (!pages.isEmpty()
            && !LabelManager::getInstance(m_machine, m_types->firstLabelType, QString(), QString())->LabelAPI_SavePDF(all))
            m_ok = false;
    }
    if (m_record->IsBoardPDF) {
        FileNames names;
        m_labelsOf.clear();
        for (auto board = m_boards.constBegin(); board != m_boards.constEnd(); ++board) {
            QString imageFolder;
            for (const QString &id : board.value()) {
                QString folder;
                // The first image that was really renamed decides the folder for the board's PDF.
                if (rename(id, labelName(id), names, &folder) && imageFolder.isEmpty())
                    imageFolder = folder;
            }
            const auto pdfName = m_pdfNames.constFind(board.key());
            if (pdfName == m_pdfNames.constEnd() || imageFolder.isEmpty())
                continue;
            // The board's PDF follows its images.
            const QString from = inside(m_folder + pdfName.value() + QStringLiteral(".pdf"));
            // With labels named "K/..." under /out/, the PDF B1 moves from /out/B1.pdf to
            // /out/K/B1.pdf. It stays put when both paths agree or when it was never written.
            QString to = inside(imageFolder + QLatin1Char('/') + pdfName.value() + QStringLiteral(".pdf"));
            if (from.isEmpty() || to.isEmpty() || from == to || !QFileInfo(from).isFile())
                continue;
            // Another board's PDF may already have this name in that folder.
            to = claim(to);
            if (!QDir().mkpath(QFileInfo(to).path()) || !moveFile(from, to))
                m_ok = false;
        }
        writeProperty("MapLabelName", names);
    }
    leftovers(false);
}

// This type gets at most the combined PDF, with pages in the order of the panel list; its images
// are renamed by finalRenaming().
void Export::thirdType()
{
    if (!m_record->IsAllLabelPDF)
        return;
    QStringList ids;
    for (const QSharedPointer<PRODENTITY::CPanel> &panel : qAsConst(m_panels)) {
        if (panel)
            ids << panel->get_ID();
    }
    QMap<QString, QStringList> all{{m_folder + QStringLiteral("AllLabel.pdf"), ids}};
    if (!ids.isEmpty()
        && !LabelManager::getInstance(m_machine, m_types->thirdLabelType, QString(), QString())->LabelAPI_SavePDF(all))
        m_ok = false;
}

// Renames by the panel list instead of board by board, and writes the map the host reads.
void Export::finalRenaming()
{
    FileNames names;
    m_labelsOf.clear();
    for (const QSharedPointer<PRODENTITY::CPanel> &panel : qAsConst(m_panels)) {
        if (!panel)
            continue;
        const QString id = panel->get_ID();
        // The fallback for another machine type: with the id as name the image stays in place. A
        // second label of 1003 then asks for "1003.bmp", finds it claimed and gets "1003_2.bmp",
        // the file it already is.
        QString name = id;
        if (m_type == m_types->firstLabelType || m_type == m_types->secondLabelType)
            name = labelName(id);
        else if (m_type == m_types->thirdLabelType)
            name = LABELAPI_GetLabelDirName(m_machine, panel);
        rename(id, name, names);
    }
    writeProperty("MapLabelName", names);
}

// Handles the leftover labels of the job. Without an input file there are none, and the method
// returns without touching the host's map.
void Export::leftovers(bool merged)
{
    // The key becomes a folder name below temp, so it is checked before the path is built.
    if (!velmor::isSafePathComponent(m_key)) {
        qCWarning(lcLabeling) << "product key cannot be a folder name, no leftover labels:" << m_key;
        m_ok = false;
        return;
    }
    const QString temp = Velmor::basePath(QStringLiteral("temp/%1").arg(m_key));
    QDir().mkpath(temp);
    const QString input = temp + QStringLiteral("/YuliaoLabelInputData.xml");
    if (!QFileInfo::exists(input))
        return;
    BoardLabels leftovers;
    if (QCoreApplication *app = QCoreApplication::instance())
        leftovers = app->property((m_key + QStringLiteral("_MapBoardName_YuliaoID")).toUtf8().constData()).value<BoardLabels>();
    FileNames names;
    // Merged: no image is saved or moved here, and the map simply pairs an id with
    // "<id>.<format>".
    if (merged) {
        for (const QStringList &ids : qAsConst(leftovers)) {
            for (const QString &id : ids)
                names.insert(id, id + QLatin1Char('.') + m_fmt);
        }
    } else {
        // Leftover images are saved under their ids; saved straight into the export folder
        // they would replace a board label of the same name (or id) that is already there.
        // They are made aside and then take their names like every other label.
        QTemporaryDir staging(m_root + QStringLiteral("/.leftover-labels-XXXXXX"));
        // The folder lies below m_root, so inside() accepts the images as sources and they can
        // normally be renamed without copying. It is deleted with whatever it still holds when
        // `staging` goes out of scope.
        const QString stagingPrefix = staging.path() + QLatin1Char('/');
        if (!staging.isValid()) {
            qCWarning(lcLabeling) << "cannot create a folder for the leftover labels in" << m_root << staging.errorString();
            m_ok = false;
        } else if (!LabelManager::getInstance(m_machine, m_types->leftoverLabelType, input, QString())->ChangeLabel(true)) {
            m_ok = false;
        } else {
            // Empty paths leave the stored ones alone, so this saves the label that was just
            // loaded from `input`. That load was forced because the file can have new content
            // under the same path.
            if (!LabelManager::getInstance(m_machine, m_types->leftoverLabelType, QString(), QString())
                     ->LabelAPI_SaveImage(stagingPrefix, m_fmt, m_record->LabelResolution,
                                          QImage::Format(m_record->LabelDepthFormat)))
                m_ok = false;
            // The remembered image folder is the export folder, not the passing one.
            cSettingConfig().setParameter(QString::fromLatin1(cSettingConfig::SaveImageDir), m_folder);
            m_labelsOf.clear();
            // m_claimed and m_pending still hold the board labels' state, so a leftover label gets
            // a free name and pushes a waiting image aside instead of overwriting it.
            for (const QStringList &ids : qAsConst(leftovers)) {
                for (const QString &id : ids)
                    rename(id, labelName(id), names, nullptr, stagingPrefix);
            }
        }
    }
    // Also written when the steps above failed, so that a map of an earlier export does not
    // remain.
    writeProperty("MapYuliaoLabelName", names);
}

} // namespace

// A fresh object for each call, so no claimed name or count passes from one export to the next.
bool LABELAPI_ExportLabel(const QList<QVariant> &arguments)
{
    Export job(arguments);
    return job.run();
}
