#include "ui/windows/food_entry_dialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShortcutEvent>
#include <cmath>
#include <stdexcept>

#include "ui/document/fridge_document.h"
#include "ui/platform/app_services.h"
#include "ui/platform/look.h"
#include "ui/platform/window_manager.h"
#include "ui/widgets/cp932_limit.h"
#include "ui/windows/date_edit.h"
#include "ui_food_entry_dialog.h"

namespace kivak::ui {

namespace {

// Name and memo end up in the food store and the settings file, whose texts are code page 932.
constexpr auto kMaxTextBytes = static_cast<qsizetype>(foods::kMaxTextBytes);

} // namespace

FoodEntryDialog::FoodEntryDialog(FridgeDocument& document, QWidget* owner)
    : QDialog(owner), document_(document), ui_(std::make_unique<Ui::FoodEntryDialog>()) {
    buildForm();
    addMode_ = true;
    const DateValue today = std::trunc(document_.dates().now());
    ui_->DateTimePicker1->setDateValue(today);
    ui_->DateTimePicker2->setDateValue(today);
}

FoodEntryDialog::FoodEntryDialog(FridgeDocument& document, QWidget* owner, size_t row, const FoodFields& fields)
    : QDialog(owner), document_(document), ui_(std::make_unique<Ui::FoodEntryDialog>()), row_(row) {
    buildForm();
    addMode_ = false;
    setWindowTitle(QStringLiteral("食品の編集"));
    ui_->AddBtn->setText(QStringLiteral("変更"));
    ui_->CBFoodName->setEditText(fromCp932Bytes(fields.name));
    ui_->DateTimePicker1->setDateValue(fields.purchase);
    if (fields.bestBefore >= 0.0) {
        ui_->CheckBox1->setChecked(true);
        ui_->DateTimePicker2->setDateValue(fields.bestBefore);
    } else {
        ui_->CheckBox1->setChecked(false);
        ui_->DateTimePicker2->setDateValue(fields.purchase);
        ui_->DateTimePicker2->setEnabled(false);
    }
    ui_->EMemo->setText(fromCp932Bytes(fields.memo));
}

FoodEntryDialog::~FoodEntryDialog() {
    disconnect(&document_, nullptr, this, nullptr);
}

void FoodEntryDialog::buildForm() {
    ui_->setupUi(this);
    setFont(japaneseUiFont());
    setWindowFlags(Qt::Dialog);
    offerOnlyClose(this);
    setFixedSize(312, 162);
    // The check box in front of it is its label, which Qt cannot take as a buddy.
    ui_->DateTimePicker2->setAccessibleName(QStringLiteral("賞味期限"));
    for (DateEdit* picker : {ui_->DateTimePicker1, ui_->DateTimePicker2})
        picker->setShortDateFormat(document_.dates().format);

    limitToCp932Bytes(ui_->CBFoodName, kMaxTextBytes);
    limitToCp932Bytes(ui_->EMemo, kMaxTextBytes);
    // The name box offers the history but completes nothing by itself: Enter adds exactly what is shown.
    ui_->CBFoodName->setCompleter(nullptr);
    ui_->CBFoodName->installEventFilter(this);
    ui_->CheckBox1->installEventFilter(this);

    connect(ui_->AddBtn, &QPushButton::clicked, this, [this] { guarded([this] { addOrChange(); }); });
    connect(ui_->CloseBtn, &QPushButton::clicked, this, &FoodEntryDialog::reject);
    connect(ui_->CheckBox1, &QCheckBox::toggled, this, [this] { guarded([this] { bestBeforeToggled(); }); });
    // The program reads the history from the settings file as the dialog opens; until then the one in hand shows.
    connect(&document_, &FridgeDocument::nameHistoryChanged, this, &FoodEntryDialog::showHistory);
    showHistory();
}

void FoodEntryDialog::reject() {
    done(ResultCancel);
}

void FoodEntryDialog::showEvent(QShowEvent* event) {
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
        selectName();
    }
    QDialog::showEvent(event);
}

bool FoodEntryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->CBFoodName && event->type() == QEvent::FocusIn) {
        // Only a focus that comes from another control selects; the list dropping down or the window
        // becoming active again leaves the text as it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) guarded([this] { selectName(); });
    } else if (watched == ui_->CheckBox1 && event->type() == QEvent::Shortcut &&
               !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        // Its accelerator focuses the box and toggles it at once.
        ui_->CheckBox1->setFocus(Qt::ShortcutFocusReason);
        ui_->CheckBox1->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FoodEntryDialog::showHistory() {
    QComboBox* box = ui_->CBFoodName;
    const QString text = box->currentText();
    QStringList names;
    for (const std::string& name : document_.nameHistory().names())
        names << fromCp932Bytes(name);
    box->clear();
    box->addItems(names);
    // Filling the list picks its first item; the name box keeps what it showed.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void FoodEntryDialog::bestBeforeToggled() {
    ui_->DateTimePicker2->setEnabled(ui_->CheckBox1->isChecked());
}

void FoodEntryDialog::addOrChange() {
    if (ui_->CBFoodName->currentText().isEmpty()) {
        dialogs().showErrorDialog(QStringLiteral("食品名が指定されていません｡"), this);
        ui_->CBFoodName->setFocus(Qt::OtherFocusReason);
        return;
    }
    FoodFields fields{toCp932Bytes(ui_->CBFoodName->currentText()), ui_->DateTimePicker1->dateValue(),
                      ui_->CheckBox1->isChecked() ? ui_->DateTimePicker2->dateValue() : -1.0,
                      toCp932Bytes(ui_->EMemo->text())};
    std::string name = fields.name;
    if (addMode_)
        document_.addFood(-1, std::move(fields));
    else
        document_.updateFood(row_, std::move(fields));

    document_.addToNameHistory(std::move(name));

    if (addMode_) {
        // Ready for the next food: everything stays, and typing replaces the name.
        ui_->CBFoodName->setFocus(Qt::OtherFocusReason);
        selectName();
    } else {
        done(ResultOk);
    }
}

void FoodEntryDialog::selectName() {
    if (QLineEdit* edit = ui_->CBFoodName->lineEdit()) edit->selectAll();
}

} // namespace kivak::ui
