#include "dialogosstock.h"

QCoro::Task<void> dialogoEntrada(std::shared_ptr<MaterialDravont> material, std::shared_ptr<Usuario> usuario) {
    (void)material;
    (void)usuario;
    co_return;
}

QCoro::Task<void> dialogoSalida(std::shared_ptr<MaterialDravont> material, std::shared_ptr<Usuario> usuario) {
    (void)material;
    (void)usuario;
    co_return;
}
