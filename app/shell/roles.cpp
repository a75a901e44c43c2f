/*
 * Answers what a role may do by exact, case-sensitive comparison; wider rights build on narrower
 * ones, and an unknown or empty role gets false.
 */
#include "roles.h"

bool esAdminRol(const QString& rol) { return rol == QLatin1String("Admin") || esSuperAdminRol(rol); }

bool esSuperAdminRol(const QString& rol) { return rol == QLatin1String("Super Admin"); }

bool puedeEditarRol(const QString& rol) { return esAdminRol(rol) || rol == QLatin1String("Editor"); }

bool puedeEditarMaterialesRol(const QString& rol) { return puedeEditarRol(rol) || rol == QLatin1String("Material Handler"); }
