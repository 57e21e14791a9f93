/*
 * Shows a request and its reply side by side after masking the secrets the station holds.
 * heldSecrets collects the current token, ticket and passwords, and the constructor passes both
 * texts through Velmor::maskSecrets with that same list before a pane receives them.
 */
#include "OrderSystemIOMsgDlg.h"

#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "KeltraServiceManager.h"
#include "SecretText.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// What this station holds that must never show: tokens, tickets and the typed passwords.
QStringList heldSecrets()
{
    CommonConfig *config = CommonConfig::instance();
    return {dbg::KeltraServiceManager::getToken(),
            dbg::BraskoServicesManeger::getUserTicket(),
            dbg::BraskoServicesManeger::getUserPassword(),
            config->getNivexaLogin().NivexaPassword,
            config->getSorvelLogin().SorvelPassword,
            config->getOrderLogin().OrderPassword,
            config->getCRMLogin().CRMPassword};
}

} // namespace

OrderSystemIOMsgDlg::OrderSystemIOMsgDlg(QWidget *parent, QString request, QString response) : QDialog(parent)
{
    setObjectName(QStringLiteral("OrderSystemIOMsgDlg"));
    setWindowTitle(QStringLiteral("OrderSystemIOMsgDlg"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    // Collected anew for each dialog, since a login in between may have changed the values.
    const QStringList secrets = heldSecrets();
    // The position in this table is also the grid column: 0 for the request, 1 for the reply. The
    // names become object names, by which the panes can be looked up.
    const struct
    {
        const char *label;
        const char *labelText;
        const char *pane;
        QString text;
    } columns[] = {{"label", "入参信息", "plainTextEdit", request}, {"label_2", "返回信息", "plainTextEdit_2", response}};
    for (int c = 0; c < 2; ++c) {
        auto *label = new QLabel(tr(columns[c].labelText), this);
        label->setObjectName(QLatin1String(columns[c].label));
        grid->addWidget(label, 0, c);
        auto *pane = new QPlainTextEdit(this);
        pane->setObjectName(QLatin1String(columns[c].pane));
        pane->setStyleSheet(QStringLiteral("border-color: rgb(255, 0, 0);"));
        // Read only: an edit here would be kept nowhere.
        pane->setReadOnly(true);
        // Set as plain text, so markup in a reply, such as an HTML error page, is shown literally.
        pane->setPlainText(Velmor::maskSecrets(columns[c].text, secrets));
        grid->addWidget(pane, 1, c);
    }
    resize(1024, 768);
}

OrderSystemIOMsgDlg::~OrderSystemIOMsgDlg() = default;
