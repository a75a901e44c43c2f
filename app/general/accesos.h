#pragma once

// The access log: the company's newest 100 sign-ins, newest first, live for as long as the
// screen is shown. Entries written by other software (origin "team-page") show a globe.
//
//   navegador()->push(RutaAnimada(new PantallaAccesos));

#include <QWidget>

#include <docstore/store.h>

class ModeloTarjetas;
class QLabel;
class QListView;
class QStackedWidget;
struct Tarjeta;

class PantallaAccesos final : public QWidget {
    Q_OBJECT
public:
    explicit PantallaAccesos(QWidget* parent = nullptr);
    ~PantallaAccesos() override;

    // The card of one stored entry.
    static Tarjeta tarjetaDe(const docstore::Map& entrada);

private:
    void mostrarEntradas(const docstore::QuerySnapshot& s);
    void mostrarTexto(const QString& texto);

    docstore::Subscription m_consulta;
    QStackedWidget* m_pila = nullptr;
    QLabel* m_texto = nullptr;
    QListView* m_lista = nullptr;
    ModeloTarjetas* m_modelo = nullptr;
};
