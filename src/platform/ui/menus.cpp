#include "platform/ui/menus.h"

#include <QAction>
#include <QKeySequence>
#include <QPalette>
#include <QShortcut>

#include <algorithm>
#include <set>

#include "platform/ui/view.h"

namespace pelmo::ui {
namespace {

constexpr const char* kTag = "pelmo_tag";
constexpr const char* kHandle = "pelmo_handle";

void fill_menu(QMenu* menu, const std::vector<MenuItemDesc>& items);

// Qt reads "&" in a menu text as the mark of its mnemonic letter: a title's own "&" is
// doubled on the way in, and marks are taken out on the way back, so the program always
// sees its titles as it gave them.
QString qt_text(const std::string& title) {
  return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

std::string plain_text(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) out += text[++i];
      continue;
    }
    out += text[i];
  }
  return out.toStdString();
}

// A menu bar title with its mnemonic: the first letter or digit not taken by an earlier
// title, underlined; Alt with it opens the menu.
QString title_with_mnemonic(const std::string& title, std::set<QChar>& taken) {
  const QString text = QString::fromStdString(title);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i].toLower();
    if (!c.isLetterOrNumber() || taken.count(c)) continue;
    taken.insert(c);
    return qt_text(text.left(i).toStdString()) + QLatin1Char('&') + qt_text(text.mid(i).toStdString());
  }
  return qt_text(title);
}

// Only a marked item is checkable, so unmarked ones show no empty box.
void set_mark(QAction* a, bool checked) {
  a->setCheckable(checked);
  a->setChecked(checked);
}

QAction* make_action(QMenu* menu, const MenuItemDesc& d) {
  if (d.separator) return menu->addSeparator();
  QAction* a = nullptr;
  if (!d.submenu.empty()) {
    QMenu* sub = menu->addMenu(qt_text(d.title));
    fill_menu(sub, d.submenu);
    a = sub->menuAction();
  } else {
    a = menu->addAction(qt_text(d.title));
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
  d.title = plain_text(a->text());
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
  return action_ ? plain_text(action_->text()) : std::string();
}

void MenuItem::set_title(const std::string& title) {
  if (action_) action_->setText(qt_text(title));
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
  std::set<QChar> taken;
  for (const MenuDesc& m : menus) fill_menu(addMenu(title_with_mnemonic(m.title, taken)), m.items);
  // F10 opens the first menu, as on the Linux desktops; Alt with a title's letter is the
  // bar's own.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  f10->setContext(Qt::WindowShortcut);
  QObject::connect(f10, &QShortcut::activated, this, [this] { open_first_menu(); });
}

void MenuBar::open_first_menu() {
  const QList<QAction*> titles = actions();
  auto first = std::find_if(titles.begin(), titles.end(),
                            [](QAction* a) { return a->isVisible() && a->isEnabled() && a->menu(); });
  if (first == titles.end()) return;
  setActiveAction(*first);
  // The menu opens with its first item active, as with Alt and the title's letter, so
  // the arrows walk it from there.
  QMenu* menu = (*first)->menu();
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->isVisible() && a->isEnabled()) {
      menu->setActiveAction(a);
      break;
    }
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
    out.push_back({d.title, std::move(d.submenu)});  // without the mnemonic's mark
  }
  return out;
}

// ---- ContextMenu

ContextMenu::ContextMenu(const MenuDesc& desc) {
  setTitle(qt_text(desc.title));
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
  MenuDesc out{plain_text(title()), {}};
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
