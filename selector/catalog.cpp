#include "selector/catalog.h"

std::vector<f_CatItem> f_Catalog;
Int f_CatStatus = 0;
Int f_CatCount = 0;
std::string f_CatPath;
std::string f_CatFilter;
