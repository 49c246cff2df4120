#pragma once
// The food entry dialog: adds foods (stays open for the next) or changes the selected one.
#include <QDialog>
#include <memory>
#include <string>

#include "core/foods.h"
#include "core/clock.h"
#include "core/paths.h"

namespace Ui {
class TAddFoodDlg;
}

class TAddFoodDlg : public QDialog {
    Q_OBJECT
public:
    // Add mode: today in both pickers, best-before unticked.
    explicit TAddFoodDlg(QWidget* owner);
    // Edit mode: the entry's texts (code page 932) and dates; bestBefore < 0 leaves the box unticked.
    TAddFoodDlg(QWidget* owner, const std::string& name, kivak::DateValue purchase, kivak::DateValue bestBefore,
                const std::string& memo);
    ~TAddFoodDlg() override; // writes the name history into the settings file

    // The modal results: "変更" ends the loop with Ok; "閉じる", Esc and the close box with Cancel.
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;

    // Runs the modal loop and returns its result. The dialog then releases itself (deleteLater) once
    // control is back in the caller's event loop, so it must be made with new; releasing it once more
    // is harmless.
    int exec() override;

    // The names offered by the name box, newest first, code page 932.
    const kivak::foods::NameHistory& nameHistory() const { return history_; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm(QWidget* owner);
    void showHistory();

    void FormCreate();
    void FormDestroy();
    void CheckBox1Click();
    void AddBtnClick();
    void CBFoodNameEnter();

    std::unique_ptr<Ui::TAddFoodDlg> ui_;
    bool AddMode = true;
    bool centred_ = false;
    kivak::foods::NameHistory history_;
};

extern TAddFoodDlg* AddFoodDlg;
