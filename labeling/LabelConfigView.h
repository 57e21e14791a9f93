#pragma once
// The page on which a user sets how one machine's labels are produced (image, folders,
// placement, printer). The host names the machine and its type in the page's "machDir" and
// "machType" properties and drives it with 1040 (load), 1039 (unsaved changes?) and 1029
// (save); answers go to the page's "ReturnParams". The page edits the manager's cached record.

#include "velmor_labeling_export.h"

#include "LabelModel.h"

#include <QList>
#include <QSharedPointer>
#include <QWidget>

#include <memory>

class QLineEdit;

class QComboBox;
class QLabel;

namespace Ui {
class LabelConfigView;
}

class VELMOR_LABELING_EXPORT LabelConfigView : public QWidget
{
    Q_OBJECT
public:
    explicit LabelConfigView(QWidget *parent = nullptr);
    ~LabelConfigView() override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void loadConfig();
    bool isModified() const;
    bool saveConfig();
    QList<QLineEdit *> distanceInputs() const;

    void designLabel();
    void designLeftoverLabel();
    void openFormulaGuide();
    void openTemplateLibrary();
    void updateCornerCaptions(const QString &corner, QLabel *first, QLabel *second);
    void enablePlacementInputs(bool enabled);

    QString machineType() const;

    std::unique_ptr<Ui::LabelConfigView> ui;
    QSharedPointer<PRODENTITY::LabelModel> m_labelModel;
    QString m_machDir;
};
