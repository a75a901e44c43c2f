#pragma once

#include <QString>

// Role texts are stored codes, compared exactly.
bool esAdminRol(const QString& rol);      // "Admin" or "Super Admin"
bool esSuperAdminRol(const QString& rol); // "Super Admin"

// The edit right of the machines, orders and moulds tabs and detail screens: every
// `puedeEditar` getter answers with this one rule.
bool puedeEditarRol(const QString& rol);
// The right to create and edit materials: administrators, "Editor" and "Material Handler".
bool puedeEditarMaterialesRol(const QString& rol);
