/*
 * Turns Qt's random UUIDs into plain strings.
 */
#include "platform/ui/uuid.h"

#include <QUuid>

namespace pelmo::ui {

std::string new_uuid_string() {
  // Qt writes the hex digits in lower case.
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

}  // namespace pelmo::ui
