/*
 * Writes the whole stock state out as CSV text, reading the process-wide lists of materials,
 * movements and machines at the moment of the call. Every record becomes one temporary Linea: the
 * chained calls add its cells in order, and terminar joins them with commas and appends the
 * finished line to the result. The order of the calls in a chain is the order of the columns, and
 * nothing checks it against the header text above the loop, so a column must be added or moved in
 * both places.
 */
#include "respaldo.h"

#include "csv.h"

#include <model/formato.h>
#include <model/listas.h>

#include <QStringList>
#include <optional>

namespace {

// One line of cells under construction.
class Linea {
public:
    Linea& texto(const QString& t) { return agregar(celdaCsvTexto(t)); }
    Linea& numero(double v) { return agregar(fmtNum(v)); }
    // A missing value leaves an empty cell, so it stays distinct from a recorded 0, which is
    // written as a number.
    Linea& opcional(std::optional<double> v) { return agregar(v ? fmtNum(*v) : QString()); }
    // Zero, a negative value or not a number leaves the cell empty: a capacity of 0 reads as
    // unknown, not as 0 t.
    Linea& siPositivo(double v) { return agregar(v > 0 ? fmtNum(v) : QString()); }
    // Goes in without celdaCsvTexto, so it suits only text that cannot hold a comma, a quote or a
    // line break, such as the year's digits and the fixed status words.
    Linea& crudo(const QString& t) { return agregar(t); }
    void terminar(QString& destino) {
        destino += m_celdas.join(u',');
        destino += u'\n';
    }

private:
    Linea& agregar(const QString& c) {
        m_celdas.append(c);
        return *this;
    }
    QStringList m_celdas;
};

} // namespace

QString textoRespaldo() {
    QString r;
    r += QStringLiteral("CODE,NAME,GRADE,BATCH,CATEGORY,SUPPLIER,PRESENTATION,COLOR,LOCATION,STOCK (lb),"
                        "MIN STOCK (lb),DRYING TEMP (F),ENTRY DATE,NOTES\n");
    for (const auto& m : materiales) {
        Linea()
            .texto(m->codigo)
            .texto(m->nombre)
            .texto(m->grado)
            .texto(m->lote)
            .texto(m->categoria)
            .texto(m->proveedor)
            .texto(m->presentacion)
            .texto(m->color)
            .texto(m->ubicacion)
            .numero(m->cantidad)
            .numero(m->stockMinimo)
            .opcional(m->tempSecado)
            .texto(m->fecha)
            .texto(m->nota)
            .terminar(r);
    }
    // The leading line feed makes the empty line that separates this section from the materials;
    // the machines section opens the same way.
    r += QStringLiteral("\nDATE/TIME,CODE,MATERIAL,TYPE,QTY (lb),USER,MACHINE,TRANSFERRED TO,ORDER,"
                        "ORDER REQUIRES (lb),MOLD,MACHINE MODEL,MACHINE CAPACITY (t),NOTES\n");
    for (const auto& v : movimientos) {
        Linea()
            .texto(fmtFechaHora(v->fechaHora))
            .texto(v->codigo)
            .texto(v->material)
            .texto(v->tipo)
            .numero(v->cantidad)
            .texto(v->usuario)
            .texto(v->maquina)
            .texto(v->destino)
            .texto(v->orden)
            .opcional(v->ordenRequiere)
            .texto(v->moldeCodigo)
            .texto(v->maquinaModelo)
            .siPositivo(v->maquinaCapacidad)
            .texto(v->nota)
            .terminar(r);
    }
    r += QStringLiteral("\nMACHINES\nNAME,BRAND,MODEL,CAPACITY (t),YEAR,SERIAL,STATUS,ORDER,MOLD,RUNNING,NOTES\n");
    for (const auto& q : listaMaquinas) {
        Linea()
            .texto(q->nombre)
            .texto(q->marca)
            .texto(q->modelo)
            .siPositivo(q->capacidadToneladas)
            .crudo(q->anio >= 1 ? QString::number(q->anio) : QString())
            .texto(q->numeroSerie)
            .crudo(q->enUso ? QStringLiteral("In use") : QStringLiteral("Available"))
            .texto(q->usoOrden)
            .texto(q->usoMoldeCodigo)
            .texto(q->usoMaterial)
            .texto(q->notas)
            .terminar(r);
    }
    return r;
}
