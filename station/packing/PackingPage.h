#pragma once
// The packing page's factory, for the page registry.

class QWidget;

QWidget *createPackingPage();
