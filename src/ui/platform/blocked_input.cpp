#include "ui/platform/blocked_input.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>
#include <cstring>

#include "ui/platform/x11.h"

namespace kivak::ui {

namespace {

// Watches the X11 events of one window for the user's input while a modal window blocks it.
class BlockedInputFilter : public QObject, public QAbstractNativeEventFilter {
public:
    BlockedInputFilter(QWidget* window, QKeyCombination shortcut, std::function<void()> blocked)
        : QObject(window), window_(window), shortcut_(shortcut), blocked_(std::move(blocked)) {
        xcb_connection_t* connection = x11Connection();
        // Qt takes the pointer through the X Input extension where the server has it: its presses come as
        // generic events of that extension.
        XcbReply<xcb_query_extension_reply_t> input(
            xcb_query_extension_reply(connection, xcb_query_extension(connection, 15, "XInputExtension"), nullptr),
            &std::free);
        if (input && input->present) inputOpcode_ = input->major_opcode;
        qApp->installNativeEventFilter(this);
    }
    ~BlockedInputFilter() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == window_ || !window_->testAttribute(Qt::WA_WState_Created)) return false;
        const auto id = static_cast<xcb_window_t>(window_->winId());
        bool wanted = false;
        switch (event->response_type & 0x7F) {
        case XCB_BUTTON_PRESS:
            wanted = reinterpret_cast<const xcb_button_press_event_t*>(event)->event == id;
            break;
        case XCB_KEY_PRESS: {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            wanted = key->event == id && isShortcut(key->detail, key->state);
            break;
        }
        case XCB_GE_GENERIC:
            wanted = isInputButtonPress(message, id);
            break;
        default:
            break;
        }
        // Qt goes on to drop the input as before; the modal window comes back once Qt is done with it.
        if (wanted)
            QMetaObject::invokeMethod(
                this, [this] { blocked_(); }, Qt::QueuedConnection);
        return false;
    }

private:
    bool isInputButtonPress(const void* message, xcb_window_t id) const {
        // The X Input 2 device event: extension at byte 1, event type at byte 8, the event's window at byte 24.
        const auto* bytes = static_cast<const uint8_t*>(message);
        constexpr uint16_t kButtonPress = 4;
        uint16_t eventType = 0;
        uint32_t window = 0;
        std::memcpy(&eventType, bytes + 8, sizeof eventType);
        std::memcpy(&window, bytes + 24, sizeof window);
        return inputOpcode_ != 0 && bytes[1] == inputOpcode_ && eventType == kButtonPress && window == id;
    }

    bool isShortcut(xcb_keycode_t code, uint16_t state) const {
        constexpr uint16_t kShift = XCB_MOD_MASK_SHIFT, kControl = XCB_MOD_MASK_CONTROL, kAlt = XCB_MOD_MASK_1;
        const Qt::KeyboardModifiers wanted = shortcut_.keyboardModifiers();
        const bool modifiersMatch = bool(state & kShift) == bool(wanted & Qt::ShiftModifier) &&
                                    bool(state & kControl) == bool(wanted & Qt::ControlModifier) &&
                                    bool(state & kAlt) == bool(wanted & Qt::AltModifier);
        if (!modifiersMatch) return false;
        xcb_connection_t* connection = x11Connection();
        XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(
            xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, code, 1), nullptr),
            &std::free);
        if (!mapping || xcb_get_keyboard_mapping_keysyms_length(mapping.get()) < 1) return false;
        // A letter's keysym is its ASCII code, in either case.
        const xcb_keysym_t symbol = xcb_get_keyboard_mapping_keysyms(mapping.get())[0];
        const int key = shortcut_.key();
        return symbol == xcb_keysym_t(key) ||
               (key >= Qt::Key_A && key <= Qt::Key_Z && symbol == xcb_keysym_t(key + 32));
    }

    QWidget* window_;
    QKeyCombination shortcut_;
    std::function<void()> blocked_;
    uint8_t inputOpcode_ = 0;
};

} // namespace

void onInputWhileBlocked(QWidget* window, QKeyCombination shortcut, std::function<void()> blocked) {
    if (!x11Connection()) return;
    new BlockedInputFilter(window, shortcut, std::move(blocked));
}

} // namespace kivak::ui
