/* xer-peer over the code asn1c generates for ConstructsPeer.asn1:
     constructs-peer TYPE IN BASIC_OUT CANONICAL_OUT */
#define XER_PEER_TYPES_GIVEN
#include "Base-Record.h"
#include "Choices.h"
#include "Colour.h"
#include "Colours.h"
#include "Copied.h"
#include "Flag-List.h"
#include "Inner.h"
#include "Mixed-Set.h"
#include "Numbers.h"
#include "Outer.h"
#include "Strings.h"
#include "Tree.h"

static const struct {
  const char* name;
  asn_TYPE_descriptor_t* td;
} types[] = {
    {"Base-Record", &asn_DEF_Base_Record}, {"Choices", &asn_DEF_Choices},
    {"Colour", &asn_DEF_Colour},           {"Colours", &asn_DEF_Colours},
    {"Copied", &asn_DEF_Copied},           {"Flag-List", &asn_DEF_Flag_List},
    {"Inner", &asn_DEF_Inner},             {"Mixed-Set", &asn_DEF_Mixed_Set},
    {"Numbers", &asn_DEF_Numbers},         {"Outer", &asn_DEF_Outer},
    {"Strings", &asn_DEF_Strings},         {"Tree", &asn_DEF_Tree},
};

#include "../xer-peer.c"
