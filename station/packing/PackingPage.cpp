/*
 * Creates the page with no parent passed, leaving its ownership to the caller.
 */
#include "PackingPage.h"

#include "MyPacking2.h"

QWidget *createPackingPage()
{
    return new MyPacking2();
}
