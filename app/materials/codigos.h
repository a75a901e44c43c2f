#pragma once

// Material codes and the rules of the material form: no widgets, so the import and the tests
// use them directly.

#include <model/registros.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

// The next material code for a name: the first two characters of the trimmed, upper-cased
// name (padded with "X"), then one more than the highest number among the codes of
// `materiales` that start with them (in any case) and have at least 6 characters, at least 4
// digits. Only a rest of plain digits that fits a 64-bit integer counts; a code whose document
// id is taken already (by a code that differs only in blanks or slashes) is passed over.
QString _siguienteCodigo(const QString& nombre);

// The same next codes for many names in a row (the import), without scanning `materiales` for
// each: built from the list as it stands, then told of every code added to it since.
class SiguientesCodigos {
public:
    SiguientesCodigos();
    // What _siguienteCodigo would give now.
    QString siguiente(const QString& nombre) const;
    // A code that has just been added to `materiales`.
    void anotar(const QString& codigo);

private:
    QSet<QString> m_ocupados;             // document ids of the codes
    QHash<QString, qint64> m_mayores;     // highest number by upper-cased two-letter start
};

// A code is taken when a material of `materiales` other than those holding `salvo` has it, or
// has one that shares its document id.
bool codigoMaterialOcupado(const QString& codigo, const std::optional<QString>& salvo = std::nullopt);

// The thirteen texts of the material form, in the form's order, as typed.
struct FormularioMaterial {
    QString codigo;
    QString nombre;
    QString grado;
    QString lote;
    QString categoria;
    QString proveedor;
    QString presentacion;
    QString color;
    QString ubicacion;
    QString cantidad;
    QString stockMinimo;
    QString tempSecado;
    QString nota;
};

// The form as it opens: empty for a new material, else the material's values (numbers by
// fmtNum, no drying temperature as empty).
FormularioMaterial formularioDe(const MaterialDravont* material);

// The save checks in order; the first failing one's message, none when the form may be saved.
// `codigoAlAbrir` is the edited material's code when the form opened, none for a new one.
std::optional<QString> revisarFormularioMaterial(const FormularioMaterial& f,
                                                 const std::optional<QString>& codigoAlAbrir);

// Saves a checked form: into the edited material in place, or into a new material appended to
// `materiales` (dated today, added by `usuario`); then writes it and, when its code changed,
// moves its document and photos to the new code. Returns the saved material.
std::shared_ptr<MaterialDravont> aplicarFormularioMaterial(const FormularioMaterial& f,
                                                           std::shared_ptr<MaterialDravont> editado,
                                                           const QString& usuario);
