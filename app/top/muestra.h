#pragma once

// The sample data offer of the main screen: a company that has no materials yet is offered
// three fictional materials, three moulds and two machines to practise with, once per
// company on each device (preference "muestra_ofrecida_" followed by the company id).
//
// The main screen starts it after its first frame:
//
//   QTimer::singleShot(0, this, [this] { _ofrecerMuestra85(this, usuario, [this] { refrescar(); }); });

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

// The preference key for a company: "muestra_ofrecida_" and the identifier, no separator.
QString claveMuestraOfrecida(const QString& empresaId);

// The offer. It is made only to a user who may create materials, only once the store has
// answered (before that an empty list says nothing about the company), and only while
// `materiales` is empty; in those cases the key stays unset and a later main screen offers
// again. Once the key is set the offer counts as made. On "Load" the sample records join
// their lists and are written (one that already has a record or document under its id is
// left as it is); then, while `pantalla` is shown, `redibujar` runs and a snack bar tells.
// Every failure ends it silently.
QCoro::Task<void> _ofrecerMuestra85(QPointer<QWidget> pantalla, std::shared_ptr<Usuario> usuario,
                                    std::function<void()> redibujar = {});
