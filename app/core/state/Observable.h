#pragma once

// Observable values are Qt bindable properties: QProperty<T>, or Q_OBJECT_BINDABLE_PROPERTY on a
// QObject. Both already skip equal values: setValue() compares with operator== and notifies
// nobody (no observer, no binding, no changed signal) when the value is unchanged. That is the rule
// the application's observable values and lists rely on (a flag list set to an equal list does not
// notify), so there is no wrapper of our own; these names only say which type to use.
//   Observable<Stage> stage;                 stage.onValueChanged([&] { ... });   // "ever" worker
//   ObservableList<QString> features;        features = newList;  // notifies only when it differs
// Lists that screens show row by row are QAbstractListModel subclasses instead.

#include <QList>
#include <QProperty>

namespace yorb::core {

template <class T> using Observable = QProperty<T>;

template <class T> using ObservableList = QProperty<QList<T>>;

} // namespace yorb::core
