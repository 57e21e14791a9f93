// The login dialog as the station shows it, with the station's style sheet and images: the
// banner, the logo and the window buttons' glyphs are drawn, the login button has its colour.

#include "CustomDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Pixels of `image` inside `rect` that differ from white.
double inkShare(const QImage &image, const QRect &rect)
{
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (distance(image.pixelColor(x, y), Qt::white) > 60)
                ++ink;
    return double(ink) / double(rect.width() * rect.height());
}

} // namespace

class TestLoginDialogLook : public QObject
{
    Q_OBJECT
private slots:
    void drawn_data();
    void drawn();
    void loginButtonColour();
};

void TestLoginDialogLook::drawn_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<double>("least"); // share of the widget that is not white
    QTest::newRow("banner") << "label_backGround" << false << 0.6;
    QTest::newRow("logo") << "label_logo" << false << 0.5;
    QTest::newRow("minimise") << "ButtonMin" << false << 0.05;
    QTest::newRow("close") << "ButtonClose" << false << 0.05;
    QTest::newRow("password hidden") << "pButton_display" << false << 0.05;
    QTest::newRow("password shown") << "pButton_display" << true << 0.1;
}

void TestLoginDialogLook::drawn()
{
    QFETCH(QString, widget);
    QFETCH(bool, checked);
    QFETCH(double, least);
    CustomDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *part = dialog.findChild<QWidget *>(widget);
    QVERIFY(part);
    if (auto *button = qobject_cast<QPushButton *>(part); button && checked)
        button->setChecked(true);
    QVERIFY(part->width() > 0 && part->height() > 0);
    const QImage image = dialog.grab().toImage();
    if (!qEnvironmentVariableIsEmpty("VELMOR_TEST_PICTURES"))
        image.save(QStringLiteral("%1/login-dialog.png").arg(qEnvironmentVariable("VELMOR_TEST_PICTURES")));
    const QRect rect(part->mapTo(&dialog, QPoint(0, 0)), part->size());
    const double share = inkShare(image, rect);
    QVERIFY2(share >= least, qPrintable(QStringLiteral("%1 of %2 drawn").arg(share).arg(widget)));
}

void TestLoginDialogLook::loginButtonColour()
{
    CustomDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("Button_login"));
    QVERIFY(button->width() >= 218 && button->height() >= 40);
    const QImage image = button->grab().toImage();
    // Beside the text, inside the rounded ends.
    const QColor fill = image.pixelColor(30, button->height() / 2);
    QVERIFY2(distance(fill, QColor(0x3a, 0xc5, 0xac)) < 12, qPrintable(fill.name()));
}

QTEST_MAIN(TestLoginDialogLook)
#include "tst_logindialoglook.moc"
