#pragma once
// Lets a user replace a machine's label template ("LabelConfig/label.lrxml") with one from
// the template library: every preview picture of "LabelTemplates/" with a radio button; the
// template is the file of the preview's base name with ".lrxml".

#include "velmor_labeling_export.h"

#include <QWidget>

#include <memory>

namespace Ui {
class LabelTemplatePreviewDlg;
}

class VELMOR_LABELING_EXPORT LabelTemplatePreviewDlg : public QWidget
{
    Q_OBJECT
public:
    // `machinePath` is the machine's folder, ending in "/".
    LabelTemplatePreviewDlg(QWidget *parent, const QString &machinePath);
    ~LabelTemplatePreviewDlg() override;

public slots:
    void slot_btn_apply_clicked();
    void slot_selLabelTemplateChanged(bool status);

private:
    // False when the library holds no preview.
    bool loadPreviews();

    std::unique_ptr<Ui::LabelTemplatePreviewDlg> ui;
    QString m_templateDir;
    QString m_selectedImage;
    QString m_machinePath;
};
