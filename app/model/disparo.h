#pragma once

#include <QString>

// Grams read from a run's free-text shot weight ("1,250 g", "12.5g", "approx. 30 grams",
// "0.5 lb"): the first number found, in grams; "lb" anywhere converts from pounds; no
// number gives 0. A comma followed by exactly three digits groups thousands ("1,250" is
// 1250); any other comma is a decimal comma ("12,5" is 12.5). Every reader of a shot
// weight goes through here, so one run's text gives the same grams everywhere.
double disparoEnGramos(const QString& texto);

// Grams in pounds (453.592 g to the pound).
double gramosALibras(double gramos);
