#include "platform/ui/menus.h"

#include <QAction>
#include <QKeySequence>
#include <QPalette>

#include "platform/ui/view.h"

namespace pelmo::ui {
namespace {

constexpr const char* kTag = "pelmo_tag";
constexpr const char* kHandle = "pelmo_handle";

void fill_menu(QMenu* menu, const std::vector<MenuItemDesc>& items);

// Only a marked item is checkable, so unmarked ones show no empty box.
void set_mark(QAction* a, bool checked) {
  a->setCheckable(checked);
  a->setChecked(checked);
}

QAction* make_action(QMenu* menu, const MenuItemDesc& d) {
  if (d.separator) return menu->addSeparator();
  QAction* a = nullptr;
  if (!d.submenu.empty()) {
    QMenu* sub = menu->addMenu(QString::fromStdString(d.title));
    fill_menu(sub, d.submenu);
    a = sub->menuAction();
  } else {
    a = menu->addAction(QString::fromStdString(d.title));
  }
  a->setProperty(kTag, QVariant::fromValue<qlonglong>(d.tag));
  a->setProperty(kHandle, QString::fromStdString(d.handle));
  set_mark(a, d.checked);
  a->setEnabled(d.enabled);
  if (!d.shortcut.empty())
    a->setShortcut(
        QKeySequence::fromString(QString::fromStdString(d.shortcut), QKeySequence::PortableText));
  // Any active window of the application; a sheet, which blocks the window of the menu
  // bar, takes the action itself (Window::attach_sheet).
  if (d.application_wide) a->setShortcutContext(Qt::ApplicationShortcut);
  if (d.submenu.empty()) {
    auto action = d.action;
    QObject::connect(a, &QAction::triggered, a, [a, action](bool checked) {
      // Qt toggled a marked item; marks follow the program's state only.
      if (a->isCheckable()) a->setChecked(!checked);
      if (action) action(a->property(kTag).toLongLong());
    });
  }
  return a;
}

void fill_menu(QMenu* menu, const std::vector<MenuItemDesc>& items) {
  for (const MenuItemDesc& d : items) make_action(menu, d);
}

MenuItemDesc describe_action(const QAction* a) {
  MenuItemDesc d;
  if (a->isSeparator()) {
    d.separator = true;
    return d;
  }
  d.title = a->text().toStdString();
  d.shortcut = a->shortcut().toString(QKeySequence::PortableText).toStdString();
  d.application_wide = a->shortcutContext() == Qt::ApplicationShortcut;
  d.tag = a->property(kTag).toLongLong();
  d.checked = a->isChecked();
  d.enabled = a->isEnabled();
  d.handle = a->property(kHandle).toString().toStdString();
  if (QMenu* sub = a->menu())
    for (const QAction* s : sub->actions()) d.submenu.push_back(describe_action(s));
  return d;
}

QAction* find_action(const QList<QAction*>& actions, const QString& handle) {
  for (QAction* a : actions) {
    if (a->property(kHandle).toString() == handle) return a;
    if (QMenu* sub = a->menu())
      if (QAction* found = find_action(sub->actions(), handle)) return found;
  }
  return nullptr;
}

}  // namespace

// ---- MenuItem

std::int64_t MenuItem::tag() const { return action_ ? action_->property(kTag).toLongLong() : 0; }

std::string MenuItem::title() const {
  return action_ ? action_->text().toStdString() : std::string();
}

void MenuItem::set_title(const std::string& title) {
  if (action_) action_->setText(QString::fromStdString(title));
}

bool MenuItem::is_checked() const { return action_ && action_->isChecked(); }

void MenuItem::set_checked(bool checked) {
  if (action_) set_mark(action_, checked);
}

bool MenuItem::is_enabled() const { return action_ && action_->isEnabled(); }

void MenuItem::set_enabled(bool enabled) {
  if (action_) action_->setEnabled(enabled);
}

void MenuItem::trigger() {
  if (action_ && action_->isEnabled()) action_->trigger();
}

// ---- MenuBar

MenuBar::MenuBar(const std::vector<MenuDesc>& menus) {
  for (const MenuDesc& m : menus) fill_menu(addMenu(QString::fromStdString(m.title)), m.items);
}

MenuItem MenuBar::item(const std::string& handle) const {
  if (handle.empty()) return {};
  return MenuItem(find_action(actions(), QString::fromStdString(handle)));
}

QList<QAction*> MenuBar::application_wide_actions() const {
  QList<QAction*> out;
  for (QAction* a : findChildren<QAction*>())
    if (a->shortcutContext() == Qt::ApplicationShortcut && !a->shortcut().isEmpty()) out.push_back(a);
  return out;
}

std::vector<MenuDesc> MenuBar::describe() const {
  std::vector<MenuDesc> out;
  for (const QAction* a : actions()) {
    MenuItemDesc d = describe_action(a);
    out.push_back({d.title, std::move(d.submenu)});
  }
  return out;
}

// ---- ContextMenu

ContextMenu::ContextMenu(const MenuDesc& desc) {
  setTitle(QString::fromStdString(desc.title));
  // Gone once dismissed; deleted later, so a chosen item's action still runs first.
  QObject::connect(this, &QMenu::aboutToHide, this, &QObject::deleteLater);
  // The dark appearance: light text on the toolkit's dark greys.
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(40, 40, 40));
  p.setColor(QPalette::Base, QColor(40, 40, 40));
  p.setColor(QPalette::WindowText, QColor(235, 235, 235));
  p.setColor(QPalette::Text, QColor(235, 235, 235));
  p.setColor(QPalette::ButtonText, QColor(235, 235, 235));
  p.setColor(QPalette::Highlight, QColor(69, 88, 106));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
  setPalette(p);
  fill_menu(this, desc.items);
  std::function<void(QMenu*)> paint = [&](QMenu* m) {
    for (QAction* a : m->actions())
      if (QMenu* sub = a->menu()) {
        sub->setPalette(p);
        paint(sub);
      }
  };
  paint(this);
}

MenuDesc ContextMenu::describe() const {
  MenuDesc out{title().toStdString(), {}};
  for (const QAction* a : actions()) out.items.push_back(describe_action(a));
  return out;
}

MenuItem ContextMenu::item(const std::string& handle) const {
  if (handle.empty()) return {};
  return MenuItem(find_action(actions(), QString::fromStdString(handle)));
}

void ContextMenu::popup_for(View& view, Point location) {
  const QPointF q(location.x, view.is_flipped() ? location.y : view.frame().height - location.y);
  popup(qt_widget(view)->mapToGlobal(q.toPoint()));
}

}  // namespace pelmo::ui
