#pragma once

// The figures of the stock tabs, computed from the lists they are given (the process-wide
// lists on screen); no widgets, so they can be tested as tables.

#include <model/cambios.h>
#include <model/fechahora.h>
#include <model/registros.h>
#include <model/sumaexacta.h>

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

// Low stock: a minimum above 0 and a stock at or below it (a minimum of 0 or not a number is
// never low).
bool esStockBajo(const MaterialDravont& m);

// True when the date-time's year, month and day, as it holds them, are those of the clock's
// current local date.
bool esHoy(const FechaHora& f);

// The summary tab's figures.
struct CifrasResumen {
    int materiales = 0;
    double stockTotal = 0;
    QList<std::shared_ptr<MaterialDravont>> bajos; // in list order
    int movimientosHoy = 0;
    double entradasHoy = 0; // "IN" movements of today
    double salidasHoy = 0;  // every other kind of today ("OUT" and "TRANSFER")
};
CifrasResumen cifrasResumen(const QList<std::shared_ptr<MaterialDravont>>& mats,
                            const QList<std::shared_ptr<Movimiento>>& movs);

// The summary's figures kept from one redraw to the next: worked out whole, or, when every
// change to the lists since the last time is known (cambios.h), only for the records that
// changed. The figures are those cifrasResumen gives either way (the sums are exact, so they do
// not depend on the order the values came in).
class ResumenVivo {
public:
    using Mats = QList<std::shared_ptr<MaterialDravont>>;
    using Movs = QList<std::shared_ptr<Movimiento>>;

    // Worked out whole from the lists.
    const CifrasResumen& calcular(const Mats& mats, const Movs& movs);
    // Brought up to the lists after the changes the two logs tell since the last time; whatever
    // they do not tell is worked out whole, and all of it with `entero`.
    const CifrasResumen& seguir(const Mats& mats, const Movs& movs,
                                const CambiosLista<MaterialDravont>& cambiosMats,
                                const CambiosLista<Movimiento>& cambiosMovs, bool entero = false);
    const CifrasResumen& cifras() const { return m_cifras; }

private:
    void materialesEnteros(const Mats& mats, quint64 marca);
    bool seguirMateriales(const Mats& mats, const CambiosLista<MaterialDravont>& cambios);
    void movimientosEnteros(const Movs& movs, quint64 marca);
    bool seguirMovimientos(const Movs& movs, const CambiosLista<Movimiento>& cambios);
    void contarMovimiento(const std::shared_ptr<Movimiento>& mv, const FechaHora& ahora);
    void descontarMovimiento(const Movimiento* mv);
    void terminar(const Mats& mats);

    struct Aporte {
        std::shared_ptr<Movimiento> movimiento; // held, so its address stands for it
        bool entrada = false;
        double cantidad = 0;
    };
    bool m_hecho = false;
    quint64 m_marcaMats = 0, m_marcaMovs = 0;
    qsizetype m_nMats = 0, m_nMovs = 0;
    // Per material, in list order: the stock counted and whether it was low.
    std::vector<double> m_cantidades;
    std::vector<bool> m_bajo;
    std::vector<int> m_bajos; // the places of the low ones, ascending
    // Where each material is, made when first needed, and the list it was made from.
    std::unordered_map<const MaterialDravont*, int> m_sitios;
    std::vector<const MaterialDravont*> m_registros;
    SumaExacta m_stock, m_entradas, m_salidas;
    QHash<const Movimiento*, Aporte> m_hoy; // the movements of today counted
    CamposFecha m_dia{};                    // today's date they were counted for
    CifrasResumen m_cifras;
};

// The line under a low material of the summary: "<qty> lb (minimum <min> lb) - <location>".
QString lineaStockBajo(const MaterialDravont& m);

// The stock-outs to one machine name, as stored (no trimming, case kept), in list order.
struct GrupoMaquina {
    QString nombre;
    QList<std::shared_ptr<Movimiento>> movimientos;
    double total = 0;
};
// "OUT" movements with a machine, grouped by its name; groups sorted by name as text.
QList<GrupoMaquina> gruposPorMaquina(const QList<std::shared_ptr<Movimiento>>& movs);

// The groups kept from one redraw to the next: worked out whole, or, when every change to the
// movements since the last time is known (cambios.h), only for the movements that changed; the
// groups gruposPorMaquina gives either way. The list is kept newest first: a movement goes into
// its group by its time, and where another of its group has the very same time (their order
// is the list's, not known here) the groups are worked out whole.
class PorMaquinaVivo {
public:
    using Movs = QList<std::shared_ptr<Movimiento>>;
    const QList<GrupoMaquina>& calcular(const Movs& movs);
    const QList<GrupoMaquina>& seguir(const Movs& movs, const CambiosLista<Movimiento>& cambios,
                                      bool entero = false);
    const QList<GrupoMaquina>& grupos() const { return m_grupos; }

private:
    bool seguirCambios(const Movs& movs, const CambiosLista<Movimiento>& cambios);
    void quitar(const Movimiento* mv);
    bool poner(const std::shared_ptr<Movimiento>& mv);
    void totales();

    struct Contado {
        std::shared_ptr<Movimiento> movimiento; // held, so its address stands for it
        QString maquina;
        double cantidad = 0;
    };
    bool m_hecho = false;
    quint64 m_marca = 0;
    qsizetype m_n = 0;
    QList<GrupoMaquina> m_grupos;
    QList<SumaExacta> m_sumas; // per group, its total
    QHash<const Movimiento*, Contado> m_contados;
};

// A group's subtitle: "<total> lb - <count> stock outs".
QString subtituloGrupo(const GrupoMaquina& g);
// The lines of one stock-out in its group, joined by line breaks.
QString lineasSalida(const Movimiento& m);
