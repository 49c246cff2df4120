#include "UAddFoodDlg.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcutEvent>
#include <cmath>
#include <stdexcept>

#include "AppServices.h"
#include "Cp932Limit.h"
#include "DateEdit.h"
#include "Platform.h"
#include "UFoodList.h"
#include "core/files.h"
#include "core/settings.h"
#include "ui_UAddFoodDlg.h"

TAddFoodDlg* AddFoodDlg = nullptr;

namespace {

// Name and memo end up in the food store and the settings file, whose texts are code page 932.
constexpr qsizetype kMaxTextBytes = 255;

kivak::DateValue today() {
    return std::trunc(kivak::now());
}

} // namespace

TAddFoodDlg::TAddFoodDlg(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TAddFoodDlg>()) {
    buildForm(owner);
    AddMode = true;
    ui_->DateTimePicker1->setDateValue(today());
    ui_->DateTimePicker2->setDateValue(today());
    kivak::ui::guarded([this] { FormCreate(); });
}

TAddFoodDlg::TAddFoodDlg(QWidget* owner, const std::string& name, kivak::DateValue purchase,
                         kivak::DateValue bestBefore, const std::string& memo)
    : QDialog(owner), ui_(std::make_unique<Ui::TAddFoodDlg>()) {
    buildForm(owner);
    AddMode = false;
    setWindowTitle(QStringLiteral("食品の編集"));
    ui_->AddBtn->setText(QStringLiteral("変更"));
    ui_->CBFoodName->setEditText(kivak::ui::fromCp932(name));
    ui_->DateTimePicker1->setDateValue(purchase);
    if (bestBefore >= 0.0) {
        ui_->CheckBox1->setChecked(true);
        ui_->DateTimePicker2->setDateValue(bestBefore);
    } else {
        ui_->CheckBox1->setChecked(false);
        ui_->DateTimePicker2->setDateValue(purchase);
        ui_->DateTimePicker2->setEnabled(false);
    }
    ui_->EMemo->setText(kivak::ui::fromCp932(memo));
    kivak::ui::guarded([this] { FormCreate(); });
}

TAddFoodDlg::~TAddFoodDlg() {
    try {
        kivak::ui::guarded([this] { FormDestroy(); });
    } catch (...) {
        // Even the report failed; a destructor has nobody left to tell.
    }
}

void TAddFoodDlg::buildForm(QWidget* owner) {
    ui_->setupUi(this);
    setFont(kivak::ui::japaneseUiFont());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(312, 162);
    Q_UNUSED(owner);

    kivak::ui::limitToCp932Bytes(ui_->CBFoodName, kMaxTextBytes);
    kivak::ui::limitToCp932Bytes(ui_->EMemo, kMaxTextBytes);
    // The name box offers the history but completes nothing by itself: Enter adds exactly what is shown.
    ui_->CBFoodName->setCompleter(nullptr);
    ui_->CBFoodName->installEventFilter(this);
    ui_->CheckBox1->installEventFilter(this);

    connect(ui_->AddBtn, &QPushButton::clicked, this, [this] { kivak::ui::guarded([this] { AddBtnClick(); }); });
    connect(ui_->CloseBtn, &QPushButton::clicked, this, &TAddFoodDlg::reject);
    connect(ui_->CheckBox1, &QCheckBox::toggled, this, [this] { kivak::ui::guarded([this] { CheckBox1Click(); }); });
}

int TAddFoodDlg::exec() {
    QPointer<TAddFoodDlg> self(this);
    const int result = QDialog::exec();
    // Every close frees the dialog, but only after the caller's handler is done with it.
    if (self) deleteLater();
    return result;
}

void TAddFoodDlg::reject() {
    done(ResultCancel);
}

void TAddFoodDlg::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            // The window frame, as far as it is known before the window is mapped, is centred with it.
            QRect placed = frameGeometry();
            placed.moveCenter(screen->geometry().center());
            move(placed.topLeft());
        }
        ui_->CBFoodName->setFocus(Qt::OtherFocusReason);
        CBFoodNameEnter();
    }
    QDialog::showEvent(event);
}

bool TAddFoodDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->CBFoodName && event->type() == QEvent::FocusIn) {
        // Only a focus that comes from another control selects; the list dropping down or the window
        // becoming active again leaves the text as it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            kivak::ui::guarded([this] { CBFoodNameEnter(); });
    } else if (watched == ui_->CheckBox1 && event->type() == QEvent::Shortcut &&
               !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        // Its accelerator focuses the box and toggles it at once.
        ui_->CheckBox1->setFocus(Qt::ShortcutFocusReason);
        ui_->CheckBox1->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAddFoodDlg::showHistory() {
    QComboBox* box = ui_->CBFoodName;
    const QString text = box->currentText();
    QStringList names;
    for (const std::string& name : history_.names())
        names << kivak::ui::fromCp932(name);
    box->clear();
    box->addItems(names);
    // Filling the list picks its first item; the name box keeps what it showed.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void TAddFoodDlg::FormCreate() {
    const std::string path = kivak::settingsFilePath();
    if (!kivak::fileExists(path)) return;
    kivak::SettingsList settings;
    settings.loadFromFile(path);
    history_.readFrom(settings);
    showHistory();
}

void TAddFoodDlg::FormDestroy() {
    AddFoodDlg = nullptr;
    const std::string path = kivak::settingsFilePath();
    kivak::SettingsList settings;
    if (kivak::fileExists(path)) settings.loadFromFile(path);
    history_.writeTo(settings);
    settings.saveToFile(path);
}

void TAddFoodDlg::CheckBox1Click() {
    ui_->DateTimePicker2->setEnabled(ui_->CheckBox1->isChecked());
}

void TAddFoodDlg::AddBtnClick() {
    if (ui_->CBFoodName->currentText().isEmpty()) {
        kivak::ui::dialogs().showErrorDialog(QStringLiteral("食品名が指定されていません｡"), this);
        ui_->CBFoodName->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!FoodList) throw std::logic_error("The food list window does not exist");
    const std::string name = kivak::ui::toCp932(ui_->CBFoodName->currentText());
    const kivak::DateValue purchase = ui_->DateTimePicker1->dateValue();
    const kivak::DateValue bestBefore = ui_->CheckBox1->isChecked() ? ui_->DateTimePicker2->dateValue() : -1.0;
    const std::string memo = kivak::ui::toCp932(ui_->EMemo->text());
    if (AddMode)
        FoodList->AddFood(-1, name, purchase, bestBefore, memo);
    else
        FoodList->UpdateSelectedFood(name, purchase, bestBefore, memo);

    history_.add(kivak::ui::toCp932(ui_->CBFoodName->currentText()));
    showHistory();

    if (AddMode) {
        // Ready for the next food: everything stays, and typing replaces the name.
        ui_->CBFoodName->setFocus(Qt::OtherFocusReason);
        CBFoodNameEnter();
    } else {
        done(ResultOk);
    }
}

void TAddFoodDlg::CBFoodNameEnter() {
    if (QLineEdit* edit = ui_->CBFoodName->lineEdit()) edit->selectAll();
}
