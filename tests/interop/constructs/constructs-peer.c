/* xer-peer over the code asn1c generates for ConstructsPeer.asn1:
     constructs-peer TYPE IN BASIC_OUT CANONICAL_OUT */
#define XER_PEER_TYPES_GIVEN
#include "Alias.h"
#include "Base-Record.h"
#include "Choices.h"
#include "Colour.h"
#include "Colours.h"
#include "Copied.h"
#include "Copied-Too.h"
#include "Defaults.h"
#include "Empty-Seq.h"
#include "Expr.h"
#include "Extended.h"
#include "FILE.h"
#include "Flag-List.h"
#include "Inner.h"
#include "Ints.h"
#include "Keywords.h"
#include "Mixed-Set.h"
#include "Named-Bools.h"
#include "Numbers.h"
#include "Outer.h"
#include "Payload.h"
#include "Strings.h"
#include "Tree.h"
#include "Tree-children.h"
#include "Version.h"
#include "Wrapped.h"

static const struct {
  const char* name;
  asn_TYPE_descriptor_t* td;
} types[] = {
    {"Alias", &asn_DEF_Alias},
    {"Base-Record", &asn_DEF_Base_Record},
    {"Choices", &asn_DEF_Choices},
    {"Colour", &asn_DEF_Colour},
    {"Colours", &asn_DEF_Colours},
    {"Copied", &asn_DEF_Copied},
    {"Copied-Too", &asn_DEF_Copied_Too},
    {"Defaults", &asn_DEF_Defaults},
    {"Empty-Seq", &asn_DEF_Empty_Seq},
    {"Expr", &asn_DEF_Expr},
    {"Extended", &asn_DEF_Extended},
    {"FILE", &asn_DEF_FILE},
    {"Flag-List", &asn_DEF_Flag_List},
    {"Inner", &asn_DEF_Inner},
    {"Ints", &asn_DEF_Ints},
    {"Keywords", &asn_DEF_Keywords},
    {"Mixed-Set", &asn_DEF_Mixed_Set},
    {"Named-Bools", &asn_DEF_Named_Bools},
    {"Numbers", &asn_DEF_Numbers},
    {"Outer", &asn_DEF_Outer},
    {"Payload", &asn_DEF_Payload},
    {"Strings", &asn_DEF_Strings},
    {"Tree", &asn_DEF_Tree},
    {"Tree-children", &asn_DEF_Tree_children},
    {"Version", &asn_DEF_Version},
    {"Wrapped", &asn_DEF_Wrapped},
};

#include "../xer-peer.c"
