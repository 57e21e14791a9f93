#include "AboutClass.h"
#include "ui_AboutClass.h"

AboutClass::AboutClass(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags())
    , ui(new Ui::AboutClass)
{
    ui->setupUi(this);
    // The update offer is a placeholder: updates come through the station's updater.
    connect(ui->btn_checkUpdate, &QPushButton::clicked, this, [] {});
}

AboutClass::~AboutClass()
{
    delete ui;
}
