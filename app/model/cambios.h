#pragma once

// What the live refills changed in a process-wide list, for the screens that keep figures
// worked out from it. Every refill from a snapshot notes the records it changed or put in and
// those it took out, and whether the others kept their places. A screen keeps the mark it last
// worked its figures out at, and the list's size then, and asks for the changes since: when
// each of them is known (and they are few) it works out only what they touch; otherwise (a full
// load, a restart, records put in or taken out by anything but a noted refill, many changes) it
// works everything out again.
//
// The records noted are held (shared) while they are kept here, so the address of one taken
// out is not reused for another while a screen may still look it up.

#include "registros.h"

#include <QHash>
#include <QList>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

template <typename R> class CambiosLista {
public:
    using Registro = std::shared_ptr<R>;
    struct Cambios {
        std::vector<Registro> cambiados; // changed in place or put in, each once
        std::vector<Registro> quitados;  // taken out (and not put back), each once
        // Nothing was put in or taken out (a changed record may still have moved in a list kept
        // in another order than by id: a screen that needs places checks them).
        bool mismosSitios = true;
    };

    // Beyond these a screen works it all out again.
    static constexpr std::size_t kPasos = 64;
    static constexpr std::size_t kRegistros = 256;

    quint64 marca() const { return m_marca; }

    // A refill took the list from `antes` records to `despues`: it changed in place or put in
    // `cambiados`, and took out `quitados`.
    void anotar(qsizetype antes, qsizetype despues, std::vector<Registro> cambiados,
                std::vector<Registro> quitados) {
        if (cambiados.size() + quitados.size() > kRegistros) {
            todo();
            return;
        }
        m_pasos.push_back(Paso{++m_marca, antes, despues, std::move(cambiados), std::move(quitados)});
        if (m_pasos.size() > kPasos) m_pasos.pop_front();
    }

    // The list changed in a way not told: every screen works it all out again.
    void todo() {
        m_desconocido = ++m_marca;
        m_pasos.clear();
    }

    // The changes since `marca`, when the figures of then were worked out over `tamanoEntonces`
    // records and the list holds `tamanoAhora`; none when not every change since is known.
    std::optional<Cambios> desde(quint64 marca, qsizetype tamanoEntonces, qsizetype tamanoAhora) const {
        if (marca < m_desconocido || marca > m_marca) return std::nullopt;
        Cambios c;
        QHash<const R*, std::pair<Registro, bool>> estado; // record, taken out
        std::vector<const R*> orden;
        qsizetype tamano = tamanoEntonces;
        quint64 esperada = marca + 1;
        for (const Paso& p : m_pasos) {
            if (p.marca <= marca) continue;
            if (p.marca != esperada || p.antes != tamano) return std::nullopt; // one was dropped, or not told
            ++esperada;
            tamano = p.despues;
            const auto poner = [&](const Registro& r, bool quitado) {
                auto it = estado.find(r.get());
                if (it == estado.end()) {
                    estado.insert(r.get(), {r, quitado});
                    orden.push_back(r.get());
                } else {
                    it->second = quitado;
                }
            };
            for (const Registro& r : p.cambiados)
                poner(r, false);
            for (const Registro& r : p.quitados)
                poner(r, true);
            if (p.antes != p.despues || !p.quitados.empty()) c.mismosSitios = false;
        }
        if (esperada != m_marca + 1 || tamano != tamanoAhora || orden.size() > kRegistros)
            return std::nullopt;
        for (const R* r : orden) {
            const auto& [registro, quitado] = estado.value(r);
            (quitado ? c.quitados : c.cambiados).push_back(registro);
        }
        return c;
    }

private:
    struct Paso {
        quint64 marca;
        qsizetype antes, despues;
        std::vector<Registro> cambiados, quitados;
    };
    std::deque<Paso> m_pasos; // the last ones noted, oldest first
    quint64 m_marca = 0;
    quint64 m_desconocido = 0; // the mark of the last change not told
};

// The lists whose changes the screens follow.
extern CambiosLista<MaterialDravont> cambiosMateriales;
extern CambiosLista<Movimiento> cambiosMovimientos;
extern CambiosLista<OrdenProduccion> cambiosOrdenes;

// Every list changed in a way not told (a full load, a restart).
void cambiosDesconocidos();
