/*
 * Runs an action when Return or Enter is pressed in a line edit, and only if the field's validator
 * accepts its text. The key is swallowed either way. The filter object is parented to the field,
 * so it lives exactly as long as the field does.
 */
#include "platform/enter_key.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace morlenta {

namespace {

class EnterOnly final : public QObject {
public:
    EnterOnly(QLineEdit *field, std::function<void()> action)
        : QObject(field), field_(field), action_(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // As the field's own Enter: nothing for a text its validator does not take.
                if (field_->hasAcceptableInput())
                    action_();
                // Both keys are consumed here, so the field never sees them and the dialog's
                // default button is never triggered.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *field_;
    std::function<void()> action_;
};

} // namespace

void onEnterOnly(QLineEdit *field, std::function<void()> action)
{
    field->installEventFilter(new EnterOnly(field, std::move(action)));
}

} // namespace morlenta
